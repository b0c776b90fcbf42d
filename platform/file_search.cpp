#include "file_search.h"

#include <windows.h>

#include "handles.h"

namespace quarrow {

bool FileSearchFinds(const std::wstring& pattern) {
    WIN32_FIND_DATAW found{};
    return static_cast<bool>(win::StartFileSearch(pattern.c_str(), found));
}

} // namespace quarrow
