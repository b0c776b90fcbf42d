#include <filesystem>
#include <system_error>
#include <utility>

#include "environment.h"
#include "host_file_system.h"
#include "host_sources.h"
#include "native_file.h"

namespace quarrow {
namespace {

// Outside Windows the host is this process's own system, reached directly.
class DirectHostFileSystem final : public HostFileSystem {
public:
    explicit DirectHostFileSystem(std::string destination) : m_destination(std::move(destination)) {}

    std::string Home() const override { return EnvironmentVariable("HOME"); }
    std::string Variable(const std::string& name) const override { return EnvironmentVariable(name); }
    std::string Local(const std::string& hostPath) const override { return hostPath; }
    std::string Destination() const override { return m_destination; }

private:
    std::string m_destination;
};

// The destination as a full path; empty when it has none in UTF-8.
std::string FullPath(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(NativePath(folder), error).lexically_normal();
    std::string utf8;
    if (error || !Utf8FromNative(full, utf8)) return {};
    return utf8;
}

} // namespace

std::unique_ptr<HostFileSystem> MakeDirectHostFileSystem(const std::string& destination) {
    return std::make_unique<DirectHostFileSystem>(FullPath(destination.empty() ? "." : destination));
}

std::unique_ptr<SourceFinder> MakePlatformSourceFinder(const std::string& destination) {
    return MakeHostSourceFinder(MakeDirectHostFileSystem(destination), DiscDrives::Read);
}

} // namespace quarrow
