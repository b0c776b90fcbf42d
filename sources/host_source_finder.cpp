#include "host_sources.h"

namespace quarrow {
namespace {

class HostSourceFinder final : public SourceFinder {
public:
    HostSourceFinder(std::unique_ptr<HostFileSystem> host, DiscDrives drives)
        : m_host(std::move(host)), m_drives(drives) {}

    SourceReport Find(SourceId source) override {
        switch (source) {
        case SourceId::Gog: return FindHostGogImage(*m_host);
        case SourceId::Steam: return FindHostSteamImage(*m_host);
        case SourceId::Disc: break;
        }
        return FindHostDisc(*m_host, m_drives);
    }

private:
    std::unique_ptr<HostFileSystem> m_host;
    DiscDrives m_drives;
};

} // namespace

std::unique_ptr<SourceFinder> MakeHostSourceFinder(std::unique_ptr<HostFileSystem> host, DiscDrives drives) {
    return std::make_unique<HostSourceFinder>(std::move(host), drives);
}

std::string HostJoin(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/') joined.push_back('/');
    joined.append(name);
    return joined;
}

} // namespace quarrow
