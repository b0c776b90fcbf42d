/*
 * Unpacks one CHD hunk into whole CD frames, each a sector followed by its subcode. UnpackChdHunk
 * turns away unknown codecs, then UnpackCd splits the packed bytes into a part for the sectors and
 * a part for the subcode, unpacks each into a buffer of its own and interleaves the two frame by
 * frame. Each unpacker must fill its buffer exactly, and the hunk is written only once both parts
 * have succeeded. A build without QUARROW_HAVE_CHD keeps the codec names and messages but fails
 * every hunk.
 */
#include "chd_codecs.h"

#include <cstring>
#include <vector>

#include "chd_format.h"
#include "sector_check.h"

#ifdef QUARROW_HAVE_CHD
#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#endif

namespace quarrow {
namespace {

constexpr std::uint32_t kCdlz = ChdTag("cdlz");
constexpr std::uint32_t kCdzl = ChdTag("cdzl");
constexpr std::uint32_t kCdzs = ChdTag("cdzs");
constexpr std::uint32_t kCdfl = ChdTag("cdfl");

// Takes the highest byte first, so 0x41564855 reads "AVHU". Bytes outside printable ASCII become
// '?', which keeps control characters of a damaged tag out of messages.
std::string TagText(std::uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

#ifdef QUARROW_HAVE_CHD

bool Inflate(const unsigned char* packed, std::size_t size, unsigned char* out, std::size_t outSize) {
    z_stream stream{};
    // Negative window bits mean raw deflate: no zlib header is expected and no checksum follows.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(packed);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&stream, Z_FINISH);
    // A full buffer without the stream's end is let through here, and the next test refuses it if
    // packed bytes are left over. Bytes left after a proper end of stream do no harm.
    const bool whole = (result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK) && stream.avail_out == 0;
    // More to come than the room for it: the hunk expands beyond its size.
    const bool beyond = result != Z_STREAM_END && stream.avail_in > 0;
    inflateEnd(&stream);
    return whole && !beyond;
}

// Raw LZMA1 as chdman writes it: lc 3, lp 0, pb 2, no end mark, so the
// stream is done when the room is full.
bool UnpackLzma(const unsigned char* packed, std::size_t size, unsigned char* out, std::size_t outSize) {
    lzma_options_lzma options{};
    // The preset fills the options not set below; its dictionary size, lc, lp and pb are then
    // replaced.
    if (lzma_lzma_preset(&options, 6) != 0) return false;
    // No match can reach back before the start of the output, so a dictionary as large as the
    // output is enough. liblzma takes none below its minimum, hence the max.
    options.dict_size = static_cast<std::uint32_t>(std::max<std::size_t>(outSize, LZMA_DICT_SIZE_MIN));
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        lzma_end(&stream);
        return false;
    }
    stream.next_in = packed;
    stream.avail_in = size;
    stream.next_out = out;
    stream.avail_out = outSize;
    lzma_ret result = LZMA_OK;
    while (stream.avail_out > 0 && result == LZMA_OK) {
        const std::size_t before = stream.avail_out + stream.avail_in;
        result = lzma_code(&stream, LZMA_RUN);
        // Both counts only shrink, so an unchanged sum means no progress. Without this stop,
        // packed bytes that run out early could keep the loop going; the buffer is then not full
        // and the result is false.
        if (stream.avail_out + stream.avail_in == before) break;
    }
    const bool whole = stream.avail_out == 0 && (result == LZMA_OK || result == LZMA_STREAM_END);
    lzma_end(&stream);
    return whole;
}

bool UnpackZstd(const unsigned char* packed, std::size_t size, unsigned char* out, std::size_t outSize) {
    const std::size_t got = ZSTD_decompress(out, outSize, packed, size);
    // A frame too long for the room is an error from zstd itself; the size test catches one that
    // comes out short.
    return ZSTD_isError(got) == 0 && got == outSize;
}

// FLAC without its stream header, which chdman leaves out: one is made up
// for 44.1 kHz 16-bit stereo in blocks as chdman sized them.
class FlacSamples {
public:
    // Good for one Decode: the positions and the failure flag are never reset.
    FlacSamples(const unsigned char* packed, std::size_t size, unsigned char* out, std::size_t outSize)
        : m_packed(packed), m_size(size), m_out(out), m_outSize(outSize) {}

    // The sectors' bytes, big-endian samples; the bytes of packed it took.
    bool Decode(std::uint32_t blockSize, std::size_t& consumed) {
        static const unsigned char kTemplate[kHeaderSize] = {
            'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0xC4, 0x42,
            0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(m_header, kTemplate, sizeof m_header);
        // The smallest and the largest block size of the stream info, 16 bits each, both get the
        // one size: 1176 is 0x0498, so 04 98 goes in twice.
        m_header[8] = m_header[10] = static_cast<unsigned char>(blockSize >> 8);
        m_header[9] = m_header[11] = static_cast<unsigned char>(blockSize);
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr) return false;
        // Tell is passed although nothing seeks, because libFLAC gives no decode position without
        // it, and that position is how the end of the FLAC data is found.
        bool ok = FLAC__stream_decoder_init_stream(decoder, Read, nullptr, Tell, nullptr, nullptr, Write, nullptr,
                                                   Error, this) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
        // Each turn takes one metadata block or one frame, the made-up header first. The loop
        // stops as soon as the sectors are full, so the deflated subcode behind the last frame is
        // not parsed as FLAC.
        while (ok && m_written < m_outSize) {
            ok = FLAC__stream_decoder_process_single(decoder) != 0 && !m_failed &&
                 FLAC__stream_decoder_get_state(decoder) != FLAC__STREAM_DECODER_END_OF_STREAM;
        }
        FLAC__uint64 position = 0;
        // The decode position lies just after the last frame, even where Read has already handed
        // out bytes beyond it. It counts the made-up header, which is not part of packed and so
        // comes off.
        ok = ok && m_written == m_outSize && FLAC__stream_decoder_get_decode_position(decoder, &position) != 0 &&
             position >= kHeaderSize && position - kHeaderSize <= m_size;
        consumed = ok ? static_cast<std::size_t>(position - kHeaderSize) : 0;
        FLAC__stream_decoder_delete(decoder);
        return ok;
    }

private:
    static constexpr std::size_t kHeaderSize = 0x2A;

    // Presents the made-up header and the packed bytes as one stream: positions below kHeaderSize
    // come from the header, the rest from packed.
    static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                              void* context) {
        auto& self = *static_cast<FlacSamples*>(context);
        std::size_t given = 0;
        while (given < *bytes && self.m_position < kHeaderSize + self.m_size) {
            const std::size_t at = self.m_position;
            buffer[given++] = at < kHeaderSize ? self.m_header[at] : self.m_packed[at - kHeaderSize];
            ++self.m_position;
        }
        *bytes = given;
        return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* context) {
        *offset = static_cast<FlacSamples*>(context)->m_position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const channels[], void* context) {
        auto& self = *static_cast<FlacSamples*>(context);
        // Two channels of two bytes: a block of 1176 samples fills 4704 bytes, so the 18816 sector
        // bytes of an 8-frame hunk take four blocks.
        const std::size_t bytes = std::size_t{frame->header.blocksize} * 4;
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            bytes > self.m_outSize - self.m_written) {
            self.m_failed = true; // more samples than the hunk holds, or not CD audio
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        unsigned char* out = self.m_out + self.m_written;
        for (unsigned i = 0; i < frame->header.blocksize; ++i) {
            for (int channel = 0; channel < 2; ++channel) {
                // Left then right, high byte first: a sample of -2 is stored as FF FE.
                const auto sample = static_cast<std::uint16_t>(channels[channel][i]);
                *out++ = static_cast<unsigned char>(sample >> 8);
                *out++ = static_cast<unsigned char>(sample);
            }
        }
        self.m_written += bytes;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // libFLAC can find its way after an error and go on with samples missing, so a single error
    // fails the whole hunk.
    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context) {
        static_cast<FlacSamples*>(context)->m_failed = true;
    }

    const unsigned char* m_packed;
    std::size_t m_size;
    unsigned char* m_out;
    std::size_t m_outSize;
    unsigned char m_header[kHeaderSize] = {};
    // Bytes handed to the decoder, counted from the start of the made-up header.
    std::size_t m_position = 0;
    std::size_t m_written = 0;
    // Set by the callbacks, which cannot return an error to Decode; its loop looks at it after
    // each step.
    bool m_failed = false;
};

// chdman's FLAC block: the hunk's sector bytes halved down to 2048 at most.
std::uint32_t FlacBlockSize(std::size_t sectorBytes) {
    // For 8 frames: 18816, 9408, 4704, 2352, then 1176, the first that fits.
    std::size_t size = sectorBytes;
    while (size > 2048) size /= 2;
    return static_cast<std::uint32_t>(size);
}

// Packed holds, in order, the flag bits, the length of the sectors' part, that part, and the
// subcode up to the end. A cdfl hunk has neither flags nor length: its FLAC comes first, and the
// decoder tells where it ends.
bool UnpackCd(std::uint32_t codec, const unsigned char* packed, std::size_t size, unsigned char* hunk,
              std::size_t hunkBytes, std::string& error) {
    const std::size_t frames = hunkBytes / kChdFrameSize;
    std::vector<unsigned char> sectors(frames * kChdSectorBytes);
    std::vector<unsigned char> subcode(frames * kChdSubcodeBytes);
    const bool flagged = codec != kCdfl;
    // One bit per frame, rounded up to whole bytes: 8 frames take 1 byte, 9 take 2.
    const std::size_t flagBytes = flagged ? (frames + 7) / 8 : 0;
    if (codec == kCdfl) {
        FlacSamples flac(packed, size, sectors.data(), sectors.size());
        std::size_t consumed = 0;
        if (!flac.Decode(FlacBlockSize(sectors.size()), consumed)) {
            error = "its FLAC does not unpack to the hunk's sectors";
            return false;
        }
        // Decode has made sure that consumed is not above size, so the subtraction cannot wrap.
        if (!Inflate(packed + consumed, size - consumed, subcode.data(), subcode.size())) {
            error = "its subcode does not unpack to the hunk's size";
            return false;
        }
    } else {
        // The width follows the unpacked hunk size: 8 frames (19584 bytes) use 2 bytes, 27 frames
        // (66096 bytes) use 3. The wrong width would shift both parts.
        const std::size_t lengthBytes = hunkBytes < 65536 ? 2 : 3;
        if (size < flagBytes + lengthBytes) {
            error = "it is shorter than its own header";
            return false;
        }
        std::size_t baseLength = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) baseLength = baseLength << 8 | packed[flagBytes + i];
        const std::size_t header = flagBytes + lengthBytes;
        // Compared with what is left rather than added up; the test above has shown that size
        // covers the header.
        if (baseLength > size - header) {
            error = "it gives its sectors " + std::to_string(baseLength) + " packed bytes, more than the " +
                    std::to_string(size - header) + " it holds";
            return false;
        }
        const unsigned char* base = packed + header;
        const unsigned char* rest = base + baseLength;
        const std::size_t restLength = size - header - baseLength;
        bool sectorsOk = false;
        bool subcodeOk = false;
        if (codec == kCdlz) {
            sectorsOk = UnpackLzma(base, baseLength, sectors.data(), sectors.size());
            subcodeOk = Inflate(rest, restLength, subcode.data(), subcode.size());
        } else if (codec == kCdzl) {
            sectorsOk = Inflate(base, baseLength, sectors.data(), sectors.size());
            subcodeOk = Inflate(rest, restLength, subcode.data(), subcode.size());
        } else {
            // Only cdzs gets here, because UnpackChdHunk lets no codec but the four through.
            sectorsOk = UnpackZstd(base, baseLength, sectors.data(), sectors.size());
            subcodeOk = UnpackZstd(rest, restLength, subcode.data(), subcode.size());
        }
        if (!sectorsOk || !subcodeOk) {
            error = std::string("its ") + (sectorsOk ? "subcode" : "sectors") + " do not unpack to the hunk's size";
            return false;
        }
    }
    for (std::size_t frame = 0; frame < frames; ++frame) {
        unsigned char* at = hunk + frame * kChdFrameSize;
        std::memcpy(at, sectors.data() + frame * kChdSectorBytes, kChdSectorBytes);
        std::memcpy(at + kChdSectorBytes, subcode.data() + frame * kChdSubcodeBytes, kChdSubcodeBytes);
        // A sector whose sync and parity chdman took out, knowing they rebuild.
        if (flagged && (packed[frame / 8] & (1u << (frame % 8))) != 0) {
            // Done after the copy because both calls work on the sector in place. Flags count from
            // the lowest bit: frame 10 is bit 2 of byte 1.
            WriteSectorSync(at);
            // Byte 15, after 12 of sync and 3 of address, is the sector's mode: 2 takes mode 2's
            // parity, any other value mode 1's.
            WriteParityOver(at, at[15] == 2 ? SectorMode::Mode2 : SectorMode::Mode1);
        }
    }
    return true;
}

#endif

} // namespace

bool ChdCodecsAvailable() {
#ifdef QUARROW_HAVE_CHD
    return true;
#else
    return false;
#endif
}

// The text denies reading whatever the build can do, so it fits only where ChdCodecsAvailable is
// false.
std::string ChdUnreadHere() {
    const std::string instead =
        "'chdman extractcd -i game.chd -o game.cue' (from MAME's tools) turns it into a cue sheet that this one reads";
#ifdef _WIN32
    return "the Windows programs do not read compressed CHD images; the Linux and macOS programs do, or " + instead;
#else
    return "this build was made without liblzma, libFLAC and libzstd, so it does not read compressed CHD images; " +
           instead;
#endif
}

bool IsChdCdCodec(std::uint32_t tag) {
    return tag == kCdlz || tag == kCdzl || tag == kCdzs || tag == kCdfl;
}

// A tag that is not one of the four is shown as its four characters.
std::string ChdCodecName(std::uint32_t tag) {
    if (tag == kCdlz) return "cdlz (LZMA)";
    if (tag == kCdzl) return "cdzl (deflate)";
    if (tag == kCdzs) return "cdzs (zstd)";
    if (tag == kCdfl) return "cdfl (FLAC)";
    return TagText(tag);
}

// On failure the hunk is left as it was. hunkBytes must be a whole number of frames, since only
// whole frames are written.
bool UnpackChdHunk(std::uint32_t codec, const unsigned char* packed, std::size_t packedSize, unsigned char* hunk,
                   std::size_t hunkBytes, std::string& error) {
    // Needed before UnpackCd, which takes any tag other than the three it compares with for cdzs.
    if (!IsChdCdCodec(codec)) {
        error = "its codec " + ChdCodecName(codec) + " is not one of the CD codecs read here";
        return false;
    }
#ifdef QUARROW_HAVE_CHD
    return UnpackCd(codec, packed, packedSize, hunk, hunkBytes, error);
#else
    (void)packed;
    (void)packedSize;
    (void)hunk;
    (void)hunkBytes;
    error = "this build reads no CHD hunks";
    return false;
#endif
}

} // namespace quarrow
