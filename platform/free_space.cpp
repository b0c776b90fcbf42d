#include "free_space.h"

#include <filesystem>
#include <system_error>

#include "native_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quarrow {

std::optional<std::uint64_t> FreeSpace(const std::string& folder) {
#ifdef _WIN32
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(NativePath(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
#else
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(NativePath(folder), error);
    if (error || space.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return space.available;
#endif
}

} // namespace quarrow
