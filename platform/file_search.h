#pragma once
// Whether a file search finds anything: the test the dialog has always made
// for an image or a disc's marker file. Windows builds only.

#include <string>

namespace quarrow {

// True when FindFirstFileW finds a file or folder for pattern (a path, or
// one with the system's wildcards).
bool FileSearchFinds(const std::wstring& pattern);

} // namespace quarrow
