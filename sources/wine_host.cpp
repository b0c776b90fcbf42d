#include "wine_host.h"

#include <iterator>
#include <utility>

#include "environment.h"
#include "host_sources.h"
#include "utf8.h"
#include "wine_exports.h"

namespace quarrow {
namespace {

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
