#include "container_track.h"

#include "file_closer.h"
#include "native_file.h"
#include "sector_layout_detect.h"

namespace quarrow {

std::uint32_t StoredSectorSize(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::UserData: return 2048;
    case StoredSectors::Mode2NoSync: return 2336;
    case StoredSectors::RawMode1:
    case StoredSectors::RawMode2: return 2352;
    case StoredSectors::RawMode1Sub:
    case StoredSectors::RawMode2Sub: return 2448;
    }
    return 2048;
}

std::uint32_t StoredDataOffset(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::UserData: return 0;
    case StoredSectors::Mode2NoSync: return 8;
    case StoredSectors::RawMode1:
    case StoredSectors::RawMode1Sub: return 16;
    case StoredSectors::RawMode2:
    case StoredSectors::RawMode2Sub: return 24;
    }
    return 0;
}

SectorMode StoredMode(StoredSectors stored) {
    switch (stored) {
    case StoredSectors::Mode2NoSync:
    case StoredSectors::RawMode2:
    case StoredSectors::RawMode2Sub: return SectorMode::Mode2;
    default: return SectorMode::Mode1;
    }
}

SectorLayout LayoutOf(StoredSectors stored) {
    return {StoredSectorSize(stored), 2048, StoredDataOffset(stored)};
}

DataTrack TrackOf(const std::string& path, const ContainerTrack& track, const char* kind) {
    DataTrack result;
    result.path = path;
    result.start = track.start;
    result.layout = LayoutOf(track.stored);
    result.sectors = track.sectors;
    result.number = track.number;
    result.kind = kind;
    // Nero and Alcohol name the mode as wrongly as cue sheets do.
    std::string error;
    if (TakeNamedFile(result, error)) TakeModeFromCodes(result);
    return result;
}

bool NextTrackBeginsAfter(const std::string& named, int number, std::uint64_t first, int nextNumber,
                          std::uint64_t next, std::uint64_t& sectors, std::string& error) {
    if (next <= first) {
        error = named + " has track " + std::to_string(nextNumber) + " begin inside or before track " +
                std::to_string(number);
        return false;
    }
    sectors = next - first;
    return true;
}

bool TrackStartsInsideFile(const std::string& named, int number, const std::string& at, const std::string& path,
                           std::uint64_t start, std::uint64_t fileSize, std::string& error) {
    if (start < fileSize) return true;
    error = named + " puts track " + std::to_string(number) + " " + at + ", past the end of " + path;
    return false;
}

void TakeModeFromCodes(DataTrack& track) {
    const std::uint32_t stride = track.layout.sectorSize;
    if (stride != kRawMode1Layout.sectorSize && stride != kSubchannelMode1Layout.sectorSize) return;
    if (const std::optional<SectorMode> codes = ModeOfTrack(track)) track.layout = RawLayoutOf(stride, *codes);
}

} // namespace quarrow
