// Where an install may write by default, and the destination it makes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "install_destination.h"
#include "scratch_dir.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

// Runs in folder with HOME at home, then puts both back.
class Elsewhere {
public:
    Elsewhere(const fs::path& folder, const std::string& home) : m_folder(fs::current_path()) {
        const char* old = std::getenv("HOME");
        m_home = old ? old : "";
        setenv("HOME", home.c_str(), 1);
        fs::current_path(folder);
    }
    ~Elsewhere() {
        fs::current_path(m_folder);
        setenv("HOME", m_home.c_str(), 1);
    }
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;

private:
    fs::path m_folder;
    std::string m_home;
};

TEST(InstallDestination, TheHomeFolderAndTheRootAreRefusedWithoutDest) {
    const test::ScratchDir home("quarrow-home");
    fs::create_directories(home / "Games/Velmarc");
    struct Row {
        const char* name;
        fs::path cwd;
        std::string dest;
        bool refused;
    };
    const Row rows[] = {
        {"home", home.Path(), "", true},
        {"home through a longer path", home / "Games/..", "", true},
        {"root", "/", "", true},
        {"a folder below home", home / "Games/Velmarc", "", false},
        {"home named by --dest .", home.Path(), ".", false},
        {"root named by --dest", "/", home / "Games", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Elsewhere there(row.cwd, home.Path());
        const std::string refused = RefusedDestination(row.dest);
        EXPECT_EQ(!refused.empty(), row.refused) << refused;
        if (row.refused) {
            EXPECT_NE(refused.find("--dest ."), std::string::npos) << refused;
        }
    }
}

TEST(InstallDestination, AFileIsRefusedAndAMissingFolderIsMade) {
    const test::ScratchDir dir("quarrow-dest");
    test::PlantTree(dir.Path(), {{"FILE", test::Bytes(3, 0)}});
    EXPECT_NE(RefusedDestination(dir / "FILE").find("not a folder"), std::string::npos);
    EXPECT_EQ(RefusedDestination(dir / "missing/deeper"), "");
    EXPECT_EQ(MakeDestination(dir / "missing/deeper"), "");
    EXPECT_TRUE(fs::is_directory(dir / "missing/deeper"));
    EXPECT_EQ(MakeDestination(dir / "missing/deeper"), ""); // already there
    EXPECT_NE(MakeDestination(dir / "FILE/below"), "");
    EXPECT_EQ(AbsoluteFolder((dir / "missing/deeper/..").c_str()), fs::weakly_canonical(dir / "missing").string());
}

} // namespace
} // namespace quarrow::cli
