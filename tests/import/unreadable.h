#pragma once
// Keeps one source file (or, outside Windows, a folder) from being read
// while it lives: on Windows by holding the file open without sharing;
// elsewhere by taking every permission away and, since root passes over
// permissions, running the thread's file access as nobody meanwhile (Linux
// keeps that per thread). The destination must then be writable by anyone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "native_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/fsuid.h>
#endif

namespace quarrow::test {

class Unreadable {
public:
    explicit Unreadable(const std::string& path) {
#ifdef _WIN32
        m_handle = CreateFileW(NativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE);
#else
        std::filesystem::permissions(path, std::filesystem::perms::none);
        m_previousUser = setfsuid(65534);
#endif
    }
    ~Unreadable() {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
#else
        setfsuid(m_previousUser);
#endif
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

    // Lets the destination be written while the file access is nobody's.
    static void OpenToAnyone(const std::string& folder) {
        std::filesystem::permissions(NativePath(folder), std::filesystem::perms::all);
    }

private:
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    int m_previousUser = 0;
#endif
};

} // namespace quarrow::test
