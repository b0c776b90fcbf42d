#include "wine_exports.h"

#include <windows.h>

#include "utf8.h"

namespace quarrow {
namespace {

// Both return a buffer from the process heap, which the caller frees with
// HeapFree.
using UnixFileNameFunction = char*(__cdecl*)(const wchar_t* windowsPath);
using DosFileNameFunction = wchar_t*(__cdecl*)(const char* unixPath);

FARPROC Kernel32Export(const char* name) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 == nullptr ? nullptr : GetProcAddress(kernel32, name);
}

template <typename Function>
Function WineExport(const char* name) {
    const FARPROC found = Kernel32Export(name);
    // Through a plain function pointer type, which GCC lets any pointer to a
    // function become without a cast-function-type warning.
    return found == nullptr ? nullptr : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Owns a buffer that Wine allocated on the process heap.
template <typename Char>
class WineBuffer {
public:
    explicit WineBuffer(Char* buffer) noexcept : m_buffer(buffer) {}
    ~WineBuffer() {
        if (m_buffer != nullptr) HeapFree(GetProcessHeap(), 0, m_buffer);
    }
    WineBuffer(const WineBuffer&) = delete;
    WineBuffer& operator=(const WineBuffer&) = delete;

    const Char* Get() const noexcept { return m_buffer; }

private:
    Char* m_buffer;
};

} // namespace

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string HostPathOf(std::wstring_view windowsPath) {
    const auto unixFileName = WineExport<UnixFileNameFunction>("wine_get_unix_file_name");
    if (unixFileName == nullptr || windowsPath.empty() || windowsPath.find(L'\0') != std::wstring_view::npos) {
        return {};
    }
    const WineBuffer<char> unixPath(unixFileName(std::wstring(windowsPath).c_str()));
    if (unixPath.Get() == nullptr) return {};
    std::string path(unixPath.Get());
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string LocalPathOf(const std::string& hostPath) {
    const auto dosFileName = WineExport<DosFileNameFunction>("wine_get_dos_file_name");
    // A relative name would be taken as a Windows path against the current
    // folder, which is not what a host path means.
    if (dosFileName == nullptr || hostPath.empty() || hostPath.front() != '/' ||
        hostPath.find('\0') != std::string::npos) {
        return {};
    }
    const WineBuffer<wchar_t> dosPath(dosFileName(hostPath.c_str()));
    std::string path;
    if (dosPath.Get() == nullptr || !Utf8FromWide(dosPath.Get(), path)) return {};
    return path;
}

} // namespace quarrow
