#include "environment.h"

#ifdef _WIN32
#include <windows.h>

#include <string_view>
#include <vector>

#include "utf8.h"
#else
#include <cstdlib>
#endif

namespace quarrow {

std::string EnvironmentVariable(const std::string& name) {
#ifdef _WIN32
    const std::wstring wideName = WideFromUtf8(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::string value;
            return Utf8FromWide(std::wstring_view(buffer.data(), length), value) ? value : std::string();
        }
        buffer.resize(length); // length counts the NUL when the buffer was short
    }
#else
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
#endif
}

} // namespace quarrow
