#pragma once
// What Wine tells a Windows program that Windows itself has no call for:
// whether Wine runs it, and how the host's paths map to its own. Looked up at
// run time, so that the program still starts on Windows. Windows builds only.

#include <string>
#include <string_view>

namespace quarrow {

// True when Wine runs this process: its ntdll exports wine_get_version.
bool RunningUnderWine();

// The host path (Unix form, UTF-8) of a Windows or NT path such as
// "Z:\home\deck" or "\??\Z:\home\deck", through kernel32's
// wine_get_unix_file_name; a trailing "/" is dropped. Empty when not under
// Wine or when Wine maps the path to nothing.
std::string HostPathOf(std::wstring_view windowsPath);

// The Windows path (UTF-8) through which this process opens the absolute
// host path hostPath, such as "Z:\home\deck", through kernel32's
// wine_get_dos_file_name. Empty when not under Wine, when hostPath is not
// absolute or holds a NUL, or when Wine maps it to nothing.
std::string LocalPathOf(const std::string& hostPath);

} // namespace quarrow
