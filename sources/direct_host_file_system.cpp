#include <cstdlib>

#include "host_file_system.h"
#include "host_sources.h"

namespace quarrow {
namespace {

std::string EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Outside Windows the host is this process's own system.
class NativeHostFileSystem final : public HostFileSystem {
public:
    std::string Home() const override { return EnvironmentVariable("HOME"); }
    std::string Variable(const std::string& name) const override { return EnvironmentVariable(name.c_str()); }
    std::string Local(const std::string& hostPath) const override { return hostPath; }
};

} // namespace

std::unique_ptr<HostFileSystem> MakeNativeHostFileSystem() {
    return std::make_unique<NativeHostFileSystem>();
}

std::unique_ptr<SourceFinder> MakePlatformSourceFinder() {
    return MakeHostSourceFinder(MakeNativeHostFileSystem());
}

} // namespace quarrow
