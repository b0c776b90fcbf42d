#pragma once
// The installers make_installers.sh built for this run, one folder a kind:
// OUT/<kind>/setup_quarrow_fixture_<kind>.exe (and its -N.bin parts), and
// OUT/small and OUT/big with the GAME.GOG inside them and the files an
// import of it gives (expected/).

#include <filesystem>
#include <string>

namespace quarrow::test {

inline const std::string kInstallerFixtures = QUARROW_INSTALLER_FIXTURES;

inline std::string Installer(const std::string& kind) {
    return kInstallerFixtures + "/" + kind + "/setup_quarrow_fixture_" + kind + ".exe";
}

// False where the fixture step was skipped (no Wine, innoextract or compiler).
inline bool InstallersBuilt() {
    return std::filesystem::exists(Installer("lzma2"));
}

} // namespace quarrow::test
