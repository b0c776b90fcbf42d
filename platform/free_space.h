#pragma once
// How much a volume can still take.

#include <cstdint>
#include <optional>
#include <string>

namespace quarrow {

// Bytes this process may still write on the volume that holds folder
// (UTF-8); nothing when that cannot be learnt.
std::optional<std::uint64_t> FreeSpace(const std::string& folder);

} // namespace quarrow
