#include "environment.h"
#include "host_file_system.h"
#include "host_sources.h"

namespace quarrow {
namespace {

// Outside Windows the host is this process's own system, reached directly.
class DirectHostFileSystem final : public HostFileSystem {
public:
    std::string Home() const override { return EnvironmentVariable("HOME"); }
    std::string Variable(const std::string& name) const override { return EnvironmentVariable(name); }
    std::string Local(const std::string& hostPath) const override { return hostPath; }
};

} // namespace

std::unique_ptr<HostFileSystem> MakeDirectHostFileSystem() {
    return std::make_unique<DirectHostFileSystem>();
}

std::unique_ptr<SourceFinder> MakePlatformSourceFinder() {
    return MakeHostSourceFinder(MakeDirectHostFileSystem(), DiscDrives::Read);
}

} // namespace quarrow
