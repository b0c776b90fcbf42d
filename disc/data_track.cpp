#include "data_track.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "alcohol_image.h"
#include "chd_image.h"
#include "clone_cd.h"
#include "cue_sheet.h"
#include "ecm_image.h"
#include "file_closer.h"
#include "native_file.h"
#include "nero_image.h"
#include "sector_checking_reader.h"
#include "sector_layout_detect.h"

namespace quarrow {
namespace {

struct ContainerKind {
    const char* name;
    ContainerParser parse;
};

// Descriptors first: a cue sheet or .ccd names the file of sectors.
const ContainerKind kContainers[] = {
    {"cue sheet", ProbeCueSheet},
    {"CloneCD image", ProbeCloneCd},
    {"Nero image", ProbeNero},
    {"Alcohol image", ProbeAlcohol},
    {"ECM image", ProbeEcm},
    {"CHD image", ProbeChd},
};

} // namespace

std::string KindsTried() {
    std::string kinds;
    for (const ContainerKind& kind : kContainers) kinds += std::string(kind.name) + ", ";
    return kinds + "raw sectors of 2352 or 2448 bytes, plain ISO 9660 image";
}

DataTrackSearch FindDataTrack(const std::string& imagePath) {
    DataTrackSearch search;
    std::error_code error;
    const std::filesystem::path native = NativePath(imagePath);
    const bool regular = std::filesystem::is_regular_file(native, error);
    std::uint64_t size = regular ? std::filesystem::file_size(native, error) : 0;
    // A disc drive's device (/dev/sr0) reads as a plain image; its size is
    // the open device's.
    std::error_code notBlock;
    const bool device = !regular && !error && std::filesystem::is_block_file(native, notBlock);
    if (!regular && !device && !error) {
        std::error_code ignored;
        error = std::make_error_code(std::filesystem::is_directory(native, ignored) ? std::errc::is_a_directory
                                                                                   : std::errc::invalid_argument);
    }
    errno = 0;
    const OwnedFile file(error ? nullptr : OpenFile(imagePath, "rb"));
    if (!file && !error) error.assign(errno != 0 ? errno : EIO, std::generic_category());
    if (!file) {
        // The system's reason, as cp gives it: "No such file or directory".
        search.error = imagePath + " cannot be opened: " + error.message();
        return search;
    }

    if (device && (!FileLength(file.get(), size) || !SeekFile(file.get(), 0))) {
        search.error = imagePath + " cannot be read";
        return search;
    }
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kProbeHeadSize)));
    if (std::fread(head.data(), 1, head.size(), file.get()) != head.size()) {
        search.error = imagePath + " cannot be read";
        return search;
    }
    const ImageProbe probe{imagePath, file.get(), size, head};
    for (const ContainerKind& kind : kContainers) {
        std::optional<DataTrackSearch> found = kind.parse(probe);
        if (!found) continue;
        if (found->track && found->track->kind.empty()) found->track->kind = kind.name;
        return *std::move(found);
    }

    const DetectedLayout detected = DetectSectorLayout(file.get(), size);
    DataTrack track;
    track.path = imagePath;
    track.start = detected.start;
    track.layout = detected.layout;
    track.recognised = detected.recognised;
    track.kind = HasSectorCodes(detected.layout) ? "raw image" : "plain image";
    if (detected.start != 0) {
        track.notes.push_back("the data track begins " + std::to_string(detected.start) + " bytes into " +
                              imagePath);
    }
    search.track = std::move(track);
    return search;
}

std::FILE* OpenTrackFile(const DataTrack& track) {
    return OpenFile(track.path, "rb");
}

std::unique_ptr<ByteSource> OpenTrackBytes(const DataTrack& track, std::string& error) {
    if (track.ecmPacked) return OpenEcmBytes(track.path, error);
    if (track.chdPacked) return OpenChdBytes(track.path, error);
    std::FILE* file = OpenTrackFile(track);
    if (file == nullptr) {
        error = track.path + " cannot be opened";
        return nullptr;
    }
    return std::make_unique<FileByteSource>(file);
}

std::optional<std::uint64_t> TakeNamedFile(DataTrack& track, std::string& error) {
    {
        const OwnedFile file(OpenTrackFile(track));
        unsigned char magic[4] = {};
        if (!file) {
            error = track.path + " cannot be opened";
            return std::nullopt;
        }
        track.ecmPacked = std::fread(magic, 1, sizeof magic, file.get()) == sizeof magic && IsEcmImage(magic, sizeof magic);
    }
    const std::unique_ptr<ByteSource> bytes = OpenTrackBytes(track, error);
    if (!bytes) return std::nullopt;
    return bytes->Size();
}

std::unique_ptr<FileReader> OpenTrackReader(const DataTrack& track, SectorReading reading) {
    if (track.chdPacked) return OpenChdReader(track, reading);
    std::FILE* file = OpenTrackFile(track);
    if (file == nullptr) return nullptr;
    if (track.ecmPacked) {
        // Rebuilt codes would only agree with themselves: never checked.
        auto stream = std::make_unique<EcmStream>(std::make_unique<FileByteSource>(file));
        return std::make_unique<EcmReader>(std::move(stream), track.start, track.layout, track.sectors);
    }
    if (reading == SectorReading::Checked && HasSectorCodes(track.layout)) {
        return std::make_unique<SectorCheckingReader>(track.layout, file, track.start, track.sectors,
                                                      track.firstAddress);
    }
    const SectorLayout& layout = track.layout;
    return std::make_unique<FileReaderCDMode1>(layout.sectorSize, layout.dataSize, layout.dataOffset, file,
                                               track.start, track.sectors);
}

std::unique_ptr<FileReader> OpenImageReader(const std::string& imagePath, SectorReading reading) {
    const DataTrackSearch search = FindDataTrack(imagePath);
    return search.track ? OpenTrackReader(*search.track, reading) : nullptr;
}

} // namespace quarrow
