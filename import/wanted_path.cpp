#include "wanted_path.h"

#include <string_view>

namespace quarrow {

bool IsWantedPath(std::string path) {
    const std::string_view view(path);
    if (view.starts_with(".\\FMV")) return true;
    return view.starts_with(".\\DATA") && !view.starts_with(".\\DATA.NOW");
}

} // namespace quarrow
