#include "chd_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "byte_source.h"
#include "chd_format.h"

namespace quarrow::test {
namespace {

// Raw deflate, as chdman's CD codecs store each part.
Bytes Deflate(const Bytes& plain) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    Bytes out(plain.size() + 1024);
    stream.next_in = const_cast<unsigned char*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? stream.total_out : 0);
    deflateEnd(&stream);
    return out;
}

} // namespace

Bytes ChdmanCreateCd(const std::string& chdman, const std::string& folder, const std::string& sheet, const Bytes& bin,
                     const std::string& codec) {
    WriteBytes(folder + "/game.cue", Bytes(sheet.begin(), sheet.end()));
    WriteBytes(folder + "/game.bin", bin);
    std::string command = chdman + " createcd -f -i '" + folder + "/game.cue' -o '" + folder + "/game.chd'";
    if (!codec.empty()) command += " -c " + codec;
    command += " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return ReadBytes(folder + "/game.chd");
}

bool ReplaceCdzlHunk(Bytes& chd, std::uint32_t hunk, std::size_t extra) {
    std::string error;
    const std::optional<ChdHeader> header = ParseChdHeader(chd.data(), chd.size(), chd.size(), error);
    if (!header) return false;
    MemoryByteSource bytes(chd.data(), chd.size());
    const std::optional<std::vector<ChdHunk>> map = ReadChdMap(bytes, *header, error);
    if (!map || hunk >= map->size() || (*map)[hunk].kind != ChdHunkKind::Codec) return false;
    const std::size_t frames = header->hunkBytes / kChdFrameSize;
    const Bytes base = Deflate(Bytes(frames * kChdSectorBytes + extra, 0));
    const Bytes sub = Deflate(Bytes(frames * kChdSubcodeBytes, 0));
    Bytes packed((frames + 7) / 8, 0); // no frame's codes to rebuild
    packed.push_back(static_cast<std::uint8_t>(base.size() >> 8));
    packed.push_back(static_cast<std::uint8_t>(base.size()));
    packed.insert(packed.end(), base.begin(), base.end());
    packed.insert(packed.end(), sub.begin(), sub.end());
    const ChdHunk& stored = (*map)[hunk];
    if (packed.size() > stored.length) return false;
    std::copy(packed.begin(), packed.end(), chd.begin() + static_cast<std::ptrdiff_t>(stored.offset));
    return true;
}

} // namespace quarrow::test
