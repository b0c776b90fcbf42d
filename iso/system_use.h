#pragma once
// The entries of a directory record's System Use field (the System Use
// Sharing Protocol that Rock Ridge and zisofs write), with the continuation
// areas a CE entry names.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "file_reader.h"

namespace quarrow {

struct SystemUseEntry {
    std::string_view signature; // two characters: "CL", "ZF", ...
    std::uint8_t version = 0;
    std::span<const unsigned char> data; // the bytes behind the 4-byte header
};

// At most this many continuation areas are followed from one record: an
// image can chain them into a loop.
inline constexpr int kMaxContinuationAreas = 32;

// The bytes to skip at the start of every other System Use field, when the
// "." record of the root (its System Use field given) begins with an SP
// entry; nothing when it does not: the volume has no System Use entries.
std::optional<std::uint8_t> SharingProtocolSkip(std::span<const unsigned char> rootDotField);

enum class SystemUseStatus {
    Ok,
    Malformed,    // an entry runs past its area, a continuation is out of its sector, or they loop
    OutsideImage, // a continuation area lies past the image's end
};

// Offers each entry in order: those of the field from skip on, then those of
// each continuation area a CE entry names. An ST entry, a zero byte where a
// signature would start or fewer than four bytes left end an area. The data
// an entry offers lives only for the call. Entries met before a fault are
// still offered.
SystemUseStatus ForEachSystemUseEntry(FileReader& reader, std::span<const unsigned char> field, std::uint8_t skip,
                                      const std::function<void(const SystemUseEntry&)>& visit);

} // namespace quarrow
