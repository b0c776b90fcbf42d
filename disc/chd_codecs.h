#pragma once
// The CD codecs of CHD hunks, unpacked by the system's libraries (zlib,
// liblzma, libFLAC, libzstd), never by code of our own: cdlz (LZMA for the
// sectors, deflate for the subcode), cdzl (deflate for both), cdzs (zstd
// for both) and cdfl (FLAC for the sectors as 16-bit stereo samples,
// deflate for the subcode). A hunk of cdlz, cdzl or cdzs begins with a bit
// for each frame whose sync and parity chdman took out (rebuilt here) and
// the length of the sectors' part.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarrow {

// Whether this build reads CHD hunks: it was built with the four libraries.
bool ChdCodecsAvailable();
// Where it does not: why, and what the player can do instead.
std::string ChdUnreadHere();

// What the codec tag names, for messages: "cdlz (LZMA)".
std::string ChdCodecName(std::uint32_t tag);
// Whether the tag is one of the CD codecs read here.
bool IsChdCdCodec(std::uint32_t tag);

// Unpacks one hunk of hunkBytes (a whole number of CD frames) from
// packed; false, with error saying why, where the codec is unknown or the
// bytes do not unpack to exactly hunkBytes.
bool UnpackChdHunk(std::uint32_t codec, const unsigned char* packed, std::size_t packedSize, unsigned char* hunk,
                   std::size_t hunkBytes, std::string& error);

} // namespace quarrow
