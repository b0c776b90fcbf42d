#pragma once
// A CHD CD image unpacked as read: its hunks (chd_format) through the CD
// codecs (chd_codecs), each held to its CRC-16 as it is unpacked, a few kept
// at a time; its first data track as every container gives one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "chd_format.h"
#include "data_track.h"
#include "file_reader.h"

namespace quarrow {

class ChdImage {
public:
    // Null, with error saying why, where the header, map or metadata are
    // not sound or this build cannot unpack the codecs.
    static std::unique_ptr<ChdImage> Open(std::unique_ptr<ByteSource> file, std::string& error);

    const ChdHeader& Header() const { return m_header; }
    const std::vector<ChdTrack>& Tracks() const { return m_tracks; }
    const std::vector<ChdHunk>& Hunks() const { return m_hunks; }

    // The unpacked hunk, checked against its CRC; null, with Error saying
    // why, where it does not unpack or match. Valid until the next call.
    const unsigned char* Hunk(std::uint32_t index);
    // Up to count unpacked bytes (frames of 2448) from position on; fewer
    // where the image ends or a hunk fails (Error says).
    std::size_t Read(std::uint64_t position, std::size_t count, unsigned char* out);
    const std::string& Error() const { return m_error; }

private:
    ChdImage() = default;
    bool Unpack(std::uint32_t index, unsigned char* out);

    struct Cached {
        std::uint32_t hunk = UINT32_MAX;
        std::uint64_t used = 0;
        std::vector<unsigned char> bytes;
    };

    std::unique_ptr<ByteSource> m_file;
    ChdHeader m_header;
    std::vector<ChdHunk> m_hunks;
    std::vector<ChdTrack> m_tracks;
    std::vector<Cached> m_cache;
    std::uint64_t m_clock = 0;
    std::vector<unsigned char> m_packed;
    std::string m_error;
};

// The logical 2048-byte sectors of a CHD's data track. A hunk that does
// not unpack or match its CRC makes each of its sectors read damaged
// (SectorFault::Unpacked), delivered as zeros.
class ChdReader final : public FileReader {
public:
    ChdReader(std::unique_ptr<ChdImage> image, std::uint64_t start, const SectorLayout& layout,
              std::uint64_t sectors);

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override;
    SectorChecks TakeSectorChecks() override;
    SectorChecks PeekSectorChecks() const override { return m_checks; }

private:
    std::unique_ptr<ChdImage> m_image;
    std::uint64_t m_start;
    SectorLayout m_layout;
    std::uint64_t m_end;
    SectorChecks m_checks;
    std::uint64_t m_lastDamaged = UINT64_MAX;
};

enum class ChdCheck { Sound, Damaged, Stopped };
// Unpacks every hunk, each held to its CRC, and the whole to the SHA-1 of
// the header; why, naming the hunk and its sectors, where not.
ChdCheck CheckChdFile(const std::string& path, const std::function<bool()>& stopRequested, std::string& why);

// The unpacked frames of the CHD at path; null, with error, on failure.
std::unique_ptr<ByteSource> OpenChdBytes(const std::string& path, std::string& error);
// Whether the track's sectors are judged by their own codes, as a raw
// file's: an uncompressed CHD (no CRCs) of raw sectors, whose codes chdman
// kept as they were. A compressed one's were rebuilt, a cooked one has none.
bool ChdSectorsJudgedByCodes(const DataTrack& track);

// Its data track's reader: each hunk held to its CRC; where the map keeps
// none, checked reading judges the sectors by their codes, as a raw file's.
std::unique_ptr<FileReader> OpenChdReader(const DataTrack& track, SectorReading reading);

// FindDataTrack's parser: a CHD (by its magic), its first data track as
// its track metadata give it.
std::optional<DataTrackSearch> ProbeChd(const ImageProbe& probe);

} // namespace quarrow
