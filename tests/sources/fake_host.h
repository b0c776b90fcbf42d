#pragma once
// A host for the source locators, built by a test in a scratch folder: host
// path "/x" opens as <scratch>/x, so the test can lay out a home, /media and
// /proc/self/mounts of its own. Home() is "/home/deck" unless a test says
// otherwise.

#include <filesystem>
#include <map>
#include <string_view>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host_file_system.h"
#include "native_file.h"
#include "scratch_dir.h"
#include "sources.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quarrow::test {

// What a case lays out: host path and text ("/" at the end: a folder), link
// and target, or variable and value.
using Entries = std::vector<std::pair<std::string, std::string>>;

// A place the locator must report having looked at, and what it found there;
// detail, when given, is a part of the words noted with it.
struct Expect {
    std::string place;
    PlaceOutcome outcome;
    std::string detail = {};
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
    std::string Destination() const override { return m_destination; }

    void SetHome(std::string home) { m_home = std::move(home); }
    void SetDestination(std::string destination) { m_destination = std::move(destination); }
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

    // A FIFO at hostPath, which blocks whoever opens it for reading without
    // waiting. False where the system makes none.
    bool Fifo(const std::string& hostPath) const {
#ifdef _WIN32
        (void)hostPath;
        return false;
#else
        std::error_code error;
        std::filesystem::create_directories(NativePath(Local(hostPath)).parent_path(), error);
        return mkfifo(Local(hostPath).c_str(), 0644) == 0;
#endif
    }
    // A sparse file of size bytes: the size a reader sees, without the disk.
    void Sparse(const std::string& hostPath, std::uintmax_t size) const {
        PlantText(hostPath, "");
        std::filesystem::resize_file(NativePath(Local(hostPath)), size);
    }

private:
    ScratchDir m_root;
    std::string m_home = "/home/deck";
    std::string m_destination;
    std::map<std::string, std::string> m_variables;
};

// The outcome noted for a place (a host path), or Missing-with-a-marker when
// the place was not looked at.
struct Noted {
    bool lookedAt = false;
    PlaceOutcome outcome = PlaceOutcome::Missing;
    std::string detail;
};

inline Noted NotedFor(const SourceReport& report, const std::string& place) {
    for (const SearchedPlace& searched : report.searched) {
        if (searched.place == place) return {true, searched.outcome, searched.detail};
    }
    return {};
}

inline std::string Describe(const SourceReport& report) {
    std::string text;
    for (const SearchedPlace& searched : report.searched) {
        text += "  " + searched.place + " [" + std::to_string(static_cast<int>(searched.outcome)) + "] " +
                searched.detail + "\n";
    }
    return text;
}

// Checks that each expected place was noted with its outcome (and words).
inline void ExpectNoted(const SourceReport& report, const std::vector<Expect>& expected) {
    for (const Expect& expect : expected) {
        const Noted noted = NotedFor(report, expect.place);
        EXPECT_TRUE(noted.lookedAt) << expect.place << "\n" << Describe(report);
        EXPECT_EQ(noted.outcome, expect.outcome) << expect.place << "\n" << Describe(report);
        EXPECT_NE(noted.detail.find(expect.detail), std::string::npos) << expect.place << "\n" << Describe(report);
    }
}

inline int CountOutcome(const SourceReport& report, PlaceOutcome outcome) {
    int count = 0;
    for (const SearchedPlace& searched : report.searched) count += searched.outcome == outcome ? 1 : 0;
    return count;
}

} // namespace quarrow::test
