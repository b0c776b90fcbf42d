#pragma once
// The host's files as the locators of Steam, GOG and the disc see them.
// Locators work on host paths (Unix form, UTF-8) and open them through
// Local(), so the same code runs on the host directly and inside a Windows
// program under Wine, and tests can hand them a fake home.

#include <memory>
#include <string>
#include <string_view>

namespace quarrow {

class HostFileSystem {
public:
    virtual ~HostFileSystem() = default;
    // The user's home folder as a host path ("/home/deck"); empty when unknown.
    virtual std::string Home() const = 0;
    // A variable of the host's environment; empty when unset.
    virtual std::string Variable(const std::string& name) const = 0;
    // The path this process opens for hostPath (UTF-8): hostPath itself
    // when run on the host directly, "Z:\home\..." under Wine. Empty when
    // there is none.
    virtual std::string Local(const std::string& hostPath) const = 0;
    // The folder the import fills, as a full host path; empty when unknown.
    virtual std::string Destination() const { return {}; }
};

// The host reached directly, not through Wine: HOME and the process
// environment; Local() gives the path unchanged. destination is the folder
// the import fills, as given ("." the current folder). Not in Windows
// builds, whose host file system is Wine's.
std::unique_ptr<HostFileSystem> MakeDirectHostFileSystem(const std::string& destination = ".");

// folder + "/" + name, for host paths; a "/" already at the end of folder is
// not doubled.
std::string HostJoin(std::string_view folder, std::string_view name);

} // namespace quarrow
