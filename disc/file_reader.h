#pragma once
// Reading the logical 2048-byte-sector byte space of a disc image.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "scattered_read.h"
#include "sector_check.h"

namespace quarrow {

// What the checks of the sectors read since they were last taken found.
struct SectorChecks {
    std::uint32_t mended = 0;  // repairable sectors, delivered as mended
    std::uint32_t damaged = 0; // sectors beyond mending, delivered as they are
    std::uint32_t firstDamaged = 0;
    SectorFault firstFault = SectorFault::None;
};

// Every sector judged since the reader was opened, and how many of them had
// no codes to judge by: all of them in an image saved without its codes.
struct SectorTally {
    std::uint64_t judged = 0;
    std::uint64_t unprotected = 0;
};

// The disc as one contiguous run of user data: logical sector n begins at
// logical offset n * 2048.
class FileReader {
public:
    virtual ~FileReader() = default;

    // Places up to count bytes from logical offset on at the start of buffer
    // and returns how many it placed. Fewer than count means the image ended
    // or reading it failed; bytes of buffer beyond the result are untouched.
    virtual std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) = 0;

    // What the sector checks of the reads since the last call found, and a
    // fresh start. Readers that check nothing find nothing.
    virtual SectorChecks TakeSectorChecks() { return {}; }
    // The same, left in place: a caller can tell whether one read met a
    // damaged sector without taking the count from whoever takes it.
    virtual SectorChecks PeekSectorChecks() const { return {}; }
    virtual SectorTally TallySectors() const { return {}; }
    // True once a read came short of bytes the image holds: the system
    // failed to give them (a disc's unreadable sectors, a failing drive),
    // which is not the image ending.
    virtual bool ReadFailed() const { return false; }
};

// Where the user data sits in each sector of an image file.
struct SectorLayout {
    std::uint32_t sectorSize;
    std::uint32_t dataSize;
    std::uint32_t dataOffset;
};

inline constexpr SectorLayout kRawMode1Layout{2352, 2048, 16};      // GAME.GOG, .bin of Mode 1 discs
inline constexpr SectorLayout kRawMode2Form1Layout{2352, 2048, 24}; // XA discs: 8-byte subheader first
inline constexpr SectorLayout kPlainIsoLayout{2048, 2048, 0};       // .iso: user data only
// 96 bytes of subchannel behind each raw sector, as some rippers write.
inline constexpr SectorLayout kSubchannelMode1Layout{2448, 2048, 16};
inline constexpr SectorLayout kSubchannelMode2Form1Layout{2448, 2048, 24};
// A Mode 2 sector without its sync and header (cue sheets' MODE2/2336).
inline constexpr SectorLayout kMode2HeaderlessLayout{2336, 2048, 8};

// Reads an image file of fixed-size sectors. Named after the layout it was
// written for; the same mapping serves the other layouts above.
class FileReaderCDMode1 final : public FileReader {
public:
    // Takes ownership of file (opened for binary reading) and closes it.
    // Sector 0 begins at byte start; with sectors other than 0 the track
    // ends after that many.
    FileReaderCDMode1(std::uint32_t sectorSize, std::uint32_t dataSize, std::uint32_t dataOffset,
                      std::FILE* file, std::uint64_t start = 0, std::uint64_t sectors = 0);
    ~FileReaderCDMode1() override;

    FileReaderCDMode1(const FileReaderCDMode1&) = delete;
    FileReaderCDMode1& operator=(const FileReaderCDMode1&) = delete;

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override;
    bool ReadFailed() const override { return m_readFailed; }

private:
    void NoteShortRead(std::uint32_t offset);
    std::uint32_t ReadContiguous(std::uint64_t rawPosition, std::uint32_t count, unsigned char* out);
    std::uint32_t ReadSectorRun(std::uint32_t offset, std::uint32_t count, unsigned char* out);

    std::uint32_t m_sectorSize;
    std::uint32_t m_dataSize;
    std::uint32_t m_dataOffset;
    std::FILE* m_file;
    std::uint64_t m_start;
    std::uint64_t m_end; // logical end of the track; UINT64_MAX: the file's end
    ScatteredRead m_read; // the user data of one block read
    bool m_readFailed = false;
};

// Raw sectors carry an EDC and parity (a headerless Mode 2 sector too, its
// header rebuilt from where it lies); a plain image's have none.
bool HasSectorCodes(const SectorLayout& layout);
// The mode of a raw layout's sectors.
SectorMode SectorModeOf(const SectorLayout& layout);

// Whether the reader checks each raw sector against its error codes.
enum class SectorReading { AsTheyAre, Checked };

// Opens an image (UTF-8 path) through its first data track (data_track.h);
// null when there is none or its file cannot be opened. Checked reading applies to raw images; a plain image
// has no codes and is read as it is.
std::unique_ptr<FileReader> OpenImageReader(const std::string& imagePath,
                                            SectorReading reading = SectorReading::AsTheyAre);

} // namespace quarrow
