#pragma once
// ECM images (.ecm, .bin.ecm): an image file, mostly raw sectors, with the
// sync, header, EDC and parity of every sector taken out that can be
// rebuilt. After the magic "ECM\0" come runs, each a header (type in the
// low 2 bits, count - 1 in 5 + 7 + 7 + ... bits, 0x80 meaning more) and its
// payload: type 0 count bytes as they are; type 1 count Mode 1 sectors
// (3 address bytes and 2048 of user data each); type 2 count Mode 2 Form 1
// sectors without their sync and header (4 subheader bytes and 2048 of user
// data; 2336 bytes unpacked); type 3 the same of Form 2 (4 and 2324). A
// count of 0xFFFFFFFF ends the runs; the EDC of all unpacked bytes follows.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "container_track.h"
#include "data_track.h"
#include "file_reader.h"
#include "io_buffer.h"

namespace quarrow {

// Whether the bytes begin with ECM's magic.
bool IsEcmImage(const unsigned char* head, std::size_t size);

// The unpacked image of an ECM stream, read anywhere. The runs are indexed
// as reading first meets them, one entry per 64 KiB of unpacked bytes at
// most, so memory stays small whatever the image; a later read elsewhere
// starts from the nearest entry.
class EcmStream {
public:
    // source: the whole ECM file, magic included.
    explicit EcmStream(std::unique_ptr<ByteSource> source);
    // Another reader of the same stream over a source of its own, which
    // knows at once the runs that walked has met.
    EcmStream(std::unique_ptr<ByteSource> source, const EcmStream& walked);

    // Places up to count unpacked bytes from position on; returns how many.
    // Fewer means the image ended, or the stream is broken (Error says).
    std::size_t Read(std::uint64_t position, std::size_t count, unsigned char* out);

    // Why the stream cannot be read on; empty while it can.
    const std::string& Error() const { return m_error; }
    // The unpacked size, walking the rest of the runs where needed;
    // nothing when the stream is broken before its end.
    std::optional<std::uint64_t> Size();
    std::size_t IndexEntries() const { return m_index.size(); }

    enum class Checksum { Matches, Differs, Broken, Stopped };
    // Unpacks the whole stream in order and holds it to the checksum that
    // follows the end mark. Broken: Error says why.
    Checksum CheckChecksum(const std::function<bool()>& stopRequested);

    // The EDC, from 0, of the unpacked bytes from position from to to, in
    // order; nothing when they cannot all be had (Error says why) or
    // stopRequested asked to stop (Error stays empty).
    std::optional<std::uint32_t> EdcOf(std::uint64_t from, std::uint64_t to,
                                       const std::function<bool()>& stopRequested);
    // The checksum that follows the end mark, walking to it where needed;
    // nothing, Error saying why, where the stream is broken before it.
    std::optional<std::uint32_t> StoredChecksum();

private:
    struct Run {
        std::uint64_t header = 0;  // where its header sits in the ECM file
        std::uint64_t payload = 0; // where its payload begins
        std::uint64_t decoded = 0; // where its bytes begin unpacked
        std::uint64_t count = 0;   // bytes (type 0) or sectors
        std::uint8_t type = 0;
    };
    struct Mark {
        std::uint64_t header;
        std::uint64_t decoded;
    };
    enum class Parsed { Run, End, Broken };

    Parsed ParseRun(std::uint64_t header, std::uint64_t decoded, Run& run);
    bool Locate(std::uint64_t position);
    // Indexes a run parsed for the first time.
    void Met(const Run& run);
    std::size_t Unpack(const Run& run, std::uint64_t inRun, std::size_t count, unsigned char* out);
    // From position in the current run, a literal one, on through the
    // short literal runs after it.
    std::size_t ReadLiterals(std::uint64_t position, std::size_t count, unsigned char* out);
    bool Rebuild(const Run& run, std::uint64_t sector);
    std::size_t ReadSource(std::uint64_t position, std::size_t count, unsigned char* out);
    // The window's bytes from position on, read in so that count of them
    // (at most half the window) are there unless the file ends first;
    // available: how many are.
    const unsigned char* Window(std::uint64_t position, std::size_t count, std::size_t& available) {
        // Here, not in the source file: a stream of one-byte runs comes
        // here twice for every byte.
        if (position < m_windowStart || position + count > m_windowStart + m_windowLength) FillWindow(position);
        const std::uint64_t from = position - m_windowStart;
        available = from >= m_windowLength ? 0 : static_cast<std::size_t>(m_windowLength - from);
        return m_window.data() + from;
    }
    void FillWindow(std::uint64_t position);

    std::unique_ptr<ByteSource> m_source;
    std::uint64_t m_sourceSize = 0;
    std::vector<Mark> m_index;
    std::uint64_t m_frontier = 0; // the furthest run header parsed
    std::optional<std::uint64_t> m_end; // unpacked size, once the end mark is met
    std::uint64_t m_checksumAt = 0;     // where the checksum after the end mark sits
    Run m_current;
    bool m_haveCurrent = false;
    std::string m_error;

    IoBuffer m_window; // a block of the ECM file
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;

    unsigned char m_sector[2352] = {};
    std::uint64_t m_sectorAt = UINT64_MAX; // unpacked position of the rebuilt sector
};

// The logical 2048-byte sectors of a data track inside an ECM image.
class EcmReader final : public FileReader {
public:
    // With sectors other than 0 the track ends after that many.
    EcmReader(std::unique_ptr<EcmStream> stream, std::uint64_t start, const SectorLayout& layout,
              std::uint64_t sectors = 0);

    std::uint32_t Read(std::uint32_t offset, std::uint32_t count, void* buffer) override;
    const std::string& Error() const { return m_stream->Error(); }

private:
    std::unique_ptr<EcmStream> m_stream;
    std::uint64_t m_start;
    std::uint32_t m_sectorSize;
    std::uint32_t m_dataOffset;
    std::uint64_t m_end; // logical end of the track; UINT64_MAX: the stream's end
};

// Whether an ECM file unpacks to the bytes its checksum was taken over;
// why, where it does not or cannot be read to its end. The stream is cut
// into parts, unpacked side by side: parts 0 takes one for each processor
// this process may use (up to 8), none smaller than 32 MiB. Only the
// caller's thread calls stopRequested.
EcmStream::Checksum CheckEcmFile(const std::string& path, const std::function<bool()>& stopRequested,
                                 std::string& why, unsigned parts = 0);

// The unpacked bytes of the ECM file at path, read anywhere; null, with
// error saying why, when it cannot be opened or unpacked to its end.
std::unique_ptr<ByteSource> OpenEcmBytes(const std::string& path, std::string& error);

// FindDataTrack's parser: an ECM image (by its magic), the data track
// searched for in its unpacked bytes as in a raw file's.
std::optional<DataTrackSearch> ProbeEcm(const ImageProbe& probe);

} // namespace quarrow
