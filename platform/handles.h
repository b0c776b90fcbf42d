#pragma once
// Win32 handles as objects: each is closed exactly once, by its owner's
// destructor or by Reset, and ownership moves but is never copied.

#include <windows.h>

#include <utility>

namespace quarrow::win {

template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type handle) noexcept : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Type Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Traits::Invalid(); }

    // Gives the handle up without closing it.
    Type Release() noexcept { return std::exchange(m_handle, Traits::Invalid()); }

    // Closes the handle held, if any, and takes handle instead.
    void Reset(Type handle = Traits::Invalid()) noexcept {
        const Type old = std::exchange(m_handle, handle);
        if (old != Traits::Invalid()) Traits::Close(old);
    }

private:
    Type m_handle = Traits::Invalid();
};

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type key) noexcept { RegCloseKey(key); }
};

// FindFirstFileW's search handle: INVALID_HANDLE_VALUE when empty, FindClose.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type handle) noexcept { FindClose(handle); }
};

// CreateFileW's handle: INVALID_HANDLE_VALUE when empty, CloseHandle.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};

// Threads, events and other kernel objects: null when empty, CloseHandle.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};

using RegistryKey = UniqueHandle<RegistryKeyTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using FileHandle = UniqueHandle<FileHandleTraits>;
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// Opens the key name below parent with the given access; empty on failure.
inline RegistryKey OpenRegistryKey(HKEY parent, const wchar_t* name, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, access, &key) != ERROR_SUCCESS) return RegistryKey();
    return RegistryKey(key);
}

// Starts a search for pattern; empty when nothing matches.
inline FindHandle StartFileSearch(const wchar_t* pattern, WIN32_FIND_DATAW& found) {
    return FindHandle(FindFirstFileW(pattern, &found));
}

// Sets the calling thread's error mode for as long as it lives.
class ScopedThreadErrorMode {
public:
    explicit ScopedThreadErrorMode(DWORD mode) noexcept { m_set = SetThreadErrorMode(mode, &m_previous) != FALSE; }
    ~ScopedThreadErrorMode() {
        if (m_set) SetThreadErrorMode(m_previous, nullptr);
    }
    ScopedThreadErrorMode(const ScopedThreadErrorMode&) = delete;
    ScopedThreadErrorMode& operator=(const ScopedThreadErrorMode&) = delete;

private:
    DWORD m_previous = 0;
    bool m_set = false;
};

} // namespace quarrow::win
