#include "wanted_path.h"

#include "ascii_case.h"

namespace quarrow {

bool IsWantedPath(std::string path) {
    const std::string_view view(path);
    if (view.starts_with(".\\FMV")) return true;
    return view.starts_with(".\\DATA") && !view.starts_with(".\\DATA.NOW");
}

bool IsWantedDiscFolder(std::string_view rootName, std::string_view imported) {
    return EqualsIgnoringAsciiCase(rootName, imported);
}

} // namespace quarrow
