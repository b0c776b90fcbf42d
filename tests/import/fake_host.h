#pragma once
// A host for the source locators, built by a test in a scratch folder: host
// path "/x" opens as <scratch>/x, so the test can lay out a home, /media and
// /proc/self/mounts of its own. Home() is "/home/deck" unless a test says
// otherwise.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host_file_system.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sources.h"

namespace quarrow::test {

// What a case lays out: host path and text ("/" at the end: a folder), link
// and target, or variable and value.
using Entries = std::vector<std::pair<std::string, std::string>>;

// A place the locator must report having looked at, and what it found there.
struct Expect {
    std::string place;
    PlaceOutcome outcome;
};

class FakeHost final : public HostFileSystem {
public:
    FakeHost() : m_root("quarrow-host") {}

    std::string Home() const override { return m_home; }
    std::string Variable(const std::string& name) const override {
        const auto found = m_variables.find(name);
        return found == m_variables.end() ? std::string() : found->second;
    }
    std::string Local(const std::string& hostPath) const override { return m_root.Path() + hostPath; }

    void SetHome(std::string home) { m_home = std::move(home); }
    void SetVariable(const std::string& name, std::string value) { m_variables[name] = std::move(value); }

    // Files and folders by host path without the leading "/" ("home/deck/...").
    void Plant(const Tree& tree) const { PlantTree(m_root.Path(), tree); }
    void PlantText(const std::string& hostPath, const std::string& text) const {
        Plant({{hostPath.substr(1), Bytes(text.begin(), text.end())}});
    }
    // A symbolic link at hostPath to target, written into the link as given
    // (relative targets keep it inside the fake host). False where the
    // system makes no links.
    bool Link(const std::string& hostPath, const std::string& target) const {
        std::error_code error;
        const std::filesystem::path link = NativePath(Local(hostPath));
        std::filesystem::create_directories(link.parent_path(), error);
        std::filesystem::create_directory_symlink(NativePath(target), link, error);
        return !error;
    }

private:
    ScratchDir m_root;
    std::string m_home = "/home/deck";
    std::map<std::string, std::string> m_variables;
};

// The outcome noted for a place (a host path), or Missing-with-a-marker when
// the place was not looked at.
struct Noted {
    bool lookedAt = false;
    PlaceOutcome outcome = PlaceOutcome::Missing;
};

inline Noted NotedFor(const SourceReport& report, const std::string& place) {
    for (const SearchedPlace& searched : report.searched) {
        if (searched.place == place) return {true, searched.outcome};
    }
    return {};
}

inline int CountOutcome(const SourceReport& report, PlaceOutcome outcome) {
    int count = 0;
    for (const SearchedPlace& searched : report.searched) count += searched.outcome == outcome ? 1 : 0;
    return count;
}

inline std::string Describe(const SourceReport& report) {
    std::string text;
    for (const SearchedPlace& searched : report.searched) {
        text += "  " + searched.place + " [" + std::to_string(static_cast<int>(searched.outcome)) + "] " +
                searched.detail + "\n";
    }
    return text;
}

} // namespace quarrow::test
