#pragma once
// What a record's Rock Ridge entries tell the walk: where a relocated
// folder lies, and which records are no files.

#include <cstdint>
#include <optional>
#include <span>

#include "file_reader.h"
#include "system_use.h"
#include "zisofs.h"

namespace quarrow {

struct RockRidgeRecord {
    // CL: the record stands in for the folder whose records begin at this
    // sector (a folder nested too deep, moved under RR_MOVED).
    std::optional<std::uint32_t> childLink;
    bool relocated = false; // RE: a folder moved here, reached through its CL
    bool notAFile = false;  // SL or PN: a symbolic link or a device
    // ZF: the file's data is stored compressed, as zisofs describes; no
    // zisofs where the ZF names another algorithm or is malformed.
    bool compressed = false;
    std::optional<ZisofsEntry> zisofs;
};

// Reads the entries of a record's System Use field (the skip from the
// root's SP). A CL too short to hold its location is Malformed.
SystemUseStatus ReadRockRidge(FileReader& reader, std::span<const unsigned char> field, std::uint8_t skip,
                              RockRidgeRecord& record);

} // namespace quarrow
