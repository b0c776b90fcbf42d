#pragma once
// A Windows program run by Wine or Proton (the Steam Deck's case) sees the
// host only through Wine: its registry holds no store client, yet the host's
// Steam, Heroic and mounted discs are there. This is the host as Wine shows
// it, for the host locators. Windows builds only.

#include <memory>
#include <string>

#include "host_file_system.h"
#include "sources.h"

namespace quarrow {

// The host seen from inside Wine: Home() from WINEHOMEDIR, the host's HOME
// that Wine passes as an NT path ("\??\Z:\home\deck"), Variable() from
// this process's environment (Wine passes on the host's variables, HOME
// excepted), Local() through wine_get_dos_file_name. Null when not under
// Wine.
std::unique_ptr<HostFileSystem> MakeWineHostFileSystem();

// When Wine runs this process and report has not found its source, looks in
// the host's own places too (Steam roots and libraries, Heroic, other Wine
// prefixes, mounted discs): every place looked at is added to report's, and
// what the host holds becomes report's path, as this process opens it.
// Does nothing otherwise.
void SearchWineHost(SourceReport& report);

// The source as the host's places give it, as this process opens it; empty
// when not under Wine or when the host does not hold it. A disc root ends in
// "\", like a drive's.
std::wstring WineHostSourcePath(SourceId source);

} // namespace quarrow
