#pragma once
// Taking away the registry keys a test wrote. The tests write in the 64-bit
// view (KEY_WOW64_64KEY), as the store clients' keys are read; a 32-bit
// test's RegDeleteTreeW would reach only the 32-bit view, leaving the keys
// behind for the next test to find. Windows builds only.

#include <windows.h>

namespace quarrow::test {

// Deletes the key at path below root and everything below it, in the 64-bit
// view; nothing there is no failure.
void DeleteKeyTree(HKEY root, const wchar_t* path);

} // namespace quarrow::test
