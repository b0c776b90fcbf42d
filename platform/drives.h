#pragma once
// The drive letters of a Windows machine. Windows builds only.

#include <functional>
#include <string>

namespace quarrow {

// Told of a drive by its root ("D:\") and whether a volume is mounted there;
// true ends the walk.
using DriveVisit = std::function<bool(const std::wstring& root, bool mounted)>;

// Visits each drive letter A to Z that the system knows of, in that order,
// until visit returns true, with the system's prompts for a drive without a
// medium turned off meanwhile. The root the walk ended at, or empty.
std::wstring FirstDriveWhere(const DriveVisit& visit);

} // namespace quarrow
