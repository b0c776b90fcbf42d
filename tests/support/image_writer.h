#pragma once
// Lays out ISO 9660 images byte by byte for tests: exact directory records,
// including the malformed and hostile ones no mastering tool would write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kSector = 2048;

struct RecordSpec {
    std::string identifier;
    std::uint32_t location = 0;
    std::uint32_t dataLength = 0;
    bool directory = false;
    std::optional<std::uint8_t> lengthOverride;           // byte 0 as written
    std::optional<std::uint8_t> identifierLengthOverride; // byte 32 as written
    bool moreExtents = false; // File Flags bit 7: the file goes on in the next record
    Bytes systemUse{};        // behind the identifier and its padding: System Use entries
};

// A plain image of 2048-byte logical sectors that grows as it is written.
class ImageWriter {
public:
    // Writes the primary volume descriptor at sector 16 and the terminator
    // at sector 17.
    void PutPrimaryVolume(std::uint32_t rootLocation, std::uint32_t rootDataLength, std::uint8_t type = 1,
                          const std::string& identifier = "CD001");

    static Bytes EncodeRecord(const RecordSpec& record);
    // One System Use entry: signature, length, version 1, then data.
    static Bytes SystemUseEntry(const std::string& signature, const Bytes& data);
    // SP, as the root's "." record begins with it, with a skip count.
    static Bytes SharingProtocolEntry(std::uint8_t skip = 0);
    // CE naming a continuation area.
    static Bytes ContinuationEntry(std::uint32_t block, std::uint32_t offset, std::uint32_t length);
    // Writes one record at a logical offset; returns the offset behind it.
    std::uint32_t PutRecord(std::uint32_t offset, const RecordSpec& record);

    // Writes a directory at sector location: its "." and ".." entries, then
    // the records in order, moving on to the next sector where a record would
    // not fit. Returns the number of sectors used (its Data Length / 2048).
    // dotSystemUse goes into the "." record (the root's SP entry).
    std::uint32_t PutDirectory(std::uint32_t location, std::uint32_t parentLocation,
                               const std::vector<RecordSpec>& records, const Bytes& dotSystemUse = {});

    void PutBytes(std::uint32_t offset, const Bytes& bytes);
    // Makes the image at least this many sectors long.
    void Reserve(std::uint32_t sectors);

    const Bytes& Plain() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Raw 2352-byte sectors as a disc holds them: sync pattern, header, user
// data, then the EDC and P/Q parity, so every sector is intact. Tests damage
// chosen bytes afterwards.
Bytes WrapRawMode1(const Bytes& plain);
// Mode 2 Form 1: an 8-byte subheader, user data at 24.
Bytes WrapRawMode2Form1(const Bytes& plain);

// 96 bytes of subchannel behind each raw sector, as some rippers write.
Bytes WithSubchannel(const Bytes& raw);
// Each raw sector without its sync and header: a cue sheet's MODE2/2336.
Bytes WithoutSyncAndHeader(const Bytes& raw);
// Raw sectors of an audio track: samples, no sync pattern.
Bytes AudioSectors(std::uint32_t count, std::uint32_t seed = 5);

// A CloneCD .ccd of one session, as CloneCD writes it: the disc's table of
// contents ([Entry n]: A0, A1, A2 and one per track, with their MSF and
// LBA) and a [TRACK n] per track. Track 1 is data of the mode (1 or 2) at
// sector 0; each audio track has a 150-sector pregap (INDEX 0) in the .img.
std::string CloneCdDescriptor(int dataMode, std::uint32_t dataSectors,
                              const std::vector<std::uint32_t>& audioSectors = {});

// Ways to spoil one sector of a raw image, for the sector checks.
enum class SectorDamage {
    OneByte,    // one user-data byte wrong: the parity mends it
    Unmendable, // four bytes that leave two errors in every P and Q codeword they touch
    NoCodes,    // EDC and parity zeroed, as some rippers write them
    ZeroedTail, // zeros from byte 1040 to the end: a hole a download cut short leaves
    AddressByte, // the header's frame byte wrong: Mode 1's codes mend it, Mode 2's cover it not
};
void DamageSector(Bytes& raw, std::uint32_t sector, SectorDamage damage);
// Gives count sectors from first the headers of the sectors shift away (and,
// in Mode 1, codes that agree): what an image shifted or spliced holds.
void ShiftSectors(Bytes& raw, std::uint32_t first, std::uint32_t count, std::int32_t shift);

// A whole sound image from a list of files and folders, laid out by hand.
// Paths use "/" between levels ("DATA/CRED1.PCX;1"); folders on the way are
// made. Every directory holds one sector or more, as its records need.
struct FileSpec {
    std::string path;
    Bytes data;
};
Bytes BuildImage(const std::vector<FileSpec>& files, const std::vector<std::string>& extraFolders = {});

// Data whose bytes tell where they came from: byte i is a mix of seed and i.
Bytes PatternBytes(std::size_t size, std::uint32_t seed = 1);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

} // namespace quarrow::test
