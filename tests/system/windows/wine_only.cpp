#include "wine_only.h"

#include <windows.h>

#include "utf8.h"

namespace quarrow::test {

std::string WinePrefix() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", buffer, MAX_PATH);
    std::string prefix;
    if (length == 0 || length >= MAX_PATH || !Utf8FromWide(std::wstring_view(buffer, length), prefix)) return {};
    return prefix;
}

} // namespace quarrow::test
