/*
 * Runs the dialog tests against one built program. After GoogleTest has taken its own flags, one
 * argument must be left; it becomes a Windows path, and the tests run only if something exists
 * there. The path is stored in a global before RUN_ALL_TESTS, so tests reading it through
 * ProgramUnderTest see the final value.
 */
#include "program_under_test.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace quarrow::test {
namespace {

std::wstring g_program;

// Wine's own export maps a host path to the Windows path of the same file.
std::wstring WindowsPathOf(const std::wstring& path) {
    if (path.empty() || path[0] != L'/') return path;
    using DosName = wchar_t*(__cdecl*)(const char*);
    // Native Windows has no such export, so the lookup gives null and the path stays as it came.
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
    if (found == nullptr) return path;
    const auto dosName = reinterpret_cast<DosName>(reinterpret_cast<void (*)()>(found));
    std::string narrow;
    for (const wchar_t c : path) narrow += static_cast<char>(c); // build paths are ASCII
    wchar_t* name = dosName(narrow.c_str());
    if (name == nullptr) return path;
    std::wstring result(name);
    // Wine takes this name from the process heap and leaves freeing it to the caller; result
    // already holds a copy.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

} // namespace

const std::wstring& ProgramUnderTest() {
    return g_program;
}

} // namespace quarrow::test

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %ls PATH\\Quarrow.exe [gtest flags]\n", argv[0]);
        return 2;
    }
    quarrow::test::g_program = quarrow::test::WindowsPathOf(argv[1]);
    if (GetFileAttributesW(quarrow::test::g_program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "no program at %ls\n", quarrow::test::g_program.c_str());
        return 2;
    }
    return RUN_ALL_TESTS();
}
