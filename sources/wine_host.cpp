#include "wine_host.h"

#include <windows.h>

#include <iterator>
#include <utility>
#include <vector>

#include "host_sources.h"
#include "utf8.h"

namespace quarrow {
namespace {

// Wine's own exports, not part of Windows: looked up at run time so that the
// program still starts on Windows. Both return a buffer from the process
// heap, which the caller frees with HeapFree.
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

std::string EnvironmentVariable(const std::string& name) {
    const std::wstring wideName = WideFromUtf8(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::string value;
            return Utf8FromWide(std::wstring_view(buffer.data(), length), value) ? value : std::string();
        }
        buffer.resize(length); // length counts the NUL when the buffer was short
    }
}

class WineHostFileSystem final : public HostFileSystem {
public:
    WineHostFileSystem() : m_home(HostPathOf(WideFromUtf8(EnvironmentVariable("WINEHOMEDIR")))) {}

    std::string Home() const override { return m_home; }

    std::string Variable(const std::string& name) const override {
        // Wine keeps the host's HOME from Windows programs; it lives on in
        // WINEHOMEDIR.
        if (name == "HOME") return m_home;
        return EnvironmentVariable(name);
    }

    std::string Local(const std::string& hostPath) const override { return LocalPathOf(hostPath); }

private:
    std::string m_home;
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

std::unique_ptr<HostFileSystem> MakeWineHostFileSystem() {
    if (!RunningUnderWine()) return nullptr;
    return std::make_unique<WineHostFileSystem>();
}

void SearchWineHost(SourceReport& report) {
    if (report.Found()) return;
    std::unique_ptr<HostFileSystem> host = MakeWineHostFileSystem();
    if (!host) return;
    SourceReport found = MakeHostSourceFinder(std::move(host))->Find(report.source);
    report.searched.insert(report.searched.end(), std::make_move_iterator(found.searched.begin()),
                           std::make_move_iterator(found.searched.end()));
    report.path = std::move(found.path);
}

std::wstring WineHostSourcePath(SourceId source) {
    SourceReport report;
    report.source = source;
    SearchWineHost(report);
    std::wstring path = WideFromUtf8(report.path);
    if (source == SourceId::Disc && !path.empty() && path.back() != L'\\') path.push_back(L'\\');
    return path;
}

} // namespace quarrow
