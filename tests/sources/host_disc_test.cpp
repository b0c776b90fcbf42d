// The disc locator against a fake host: the folders where discs are mounted,
// the mount table, and names in either letter case.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "fake_host.h"
#include "host_sources.h"

namespace quarrow::test {
namespace {

// Each table row is laid out as files in a fresh FakeHost, searched once with FindHostDisc, and
// the resulting report is compared with the row. A row passes on two counts: the path the search
// settles on, and the outcomes it notes for places along the way. A separate test covers a host
// where USER is unset. Paths in the rows are host paths, turned into scratch paths only when
// planted or compared.
struct DiscCase {
    const char* name;
    Entries files; // "/" at the end: a folder
    // Host path of the folder that must win; empty when the search must find nothing.
    std::string found;
    // Only these places are checked, so a report may list others.
    std::vector<Expect> noted;
};

// In the escaped-space row the table's "\040" is octal for a space, so /srv/My\040Disc must come
// back as "/srv/My Disc"; the ext4 mount listed before it holds the marker too, yet must not win.
const DiscCase kCases[] = {
    {"LowerCaseNamesAsLinuxShowsIso9660",
     {{"/run/media/deck/TOMBRAID/data/cred1.pcx", "x"}, {"/run/media/deck/TOMBRAID/fmv/intro.rpl", "x"}},
     "/run/media/deck/TOMBRAID",
     {}},
    {"UpperCaseNames", {{"/media/cdrom/DATA/CRED1.PCX", "x"}}, "/media/cdrom", {}},
    {"MixedCase", {{"/media/deck/Disc/Data/Cred1.pcx", "x"}}, "/media/deck/Disc", {}},
    {"FoldersWithoutTheMarkerDoNotCount",
     {{"/media/deck/A/DATA/TITLE.PCX", "x"},
      {"/media/deck/A/FMV/INTRO.RPL", "x"},
      {"/media/deck/B/DATA/CRED1.PCX", "x"}},
     "/media/deck/B",
     {{"/media/deck/A", PlaceOutcome::ImageAbsent}}},
    {"MarkerThatIsAFolderDoesNotCount",
     {{"/mnt/usb/DATA/CRED1.PCX/", ""}},
     "",
     {{"/mnt/usb", PlaceOutcome::ImageAbsent}}},
    {"DataThatIsAFileDoesNotCount", {{"/mnt/usb/DATA", "x"}}, "", {}},
    {"CdromItself", {{"/cdrom/DATA/CRED1.PCX", "x"}}, "/cdrom", {}},
    {"MntItself", {{"/mnt/data/cred1.pcx", "x"}}, "/mnt", {}},
    {"MacOsVolumes", {{"/Volumes/TOMBRAID/DATA/CRED1.PCX", "x"}}, "/Volumes/TOMBRAID", {}},
    {"MountTableWithAnEscapedSpace",
     {{"/proc/self/mounts",
       "sysfs /sys sysfs rw 0 0\n/dev/sda2 /srv/games ext4 rw 0 0\n/dev/sr0 /srv/My\\040Disc iso9660 ro,nosuid 0 0\n"},
      {"/srv/games/DATA/CRED1.PCX", "x"},
      {"/srv/My Disc/data/cred1.pcx", "x"}},
     "/srv/My Disc",
     {{"/proc/self/mounts", PlaceOutcome::Followed}}},
    {"UdfMount", {{"/proc/self/mounts", "/dev/sr1 /disc udf ro 0 0"}, {"/disc/DATA/CRED1.PCX", "x"}}, "/disc", {}},
    {"MountSeenInAFolderAlreadyIsNotLookedAtTwice",
     {{"/proc/self/mounts", "/dev/sr0 /media/deck/X iso9660 ro 0 0\n"}, {"/media/deck/X/DATA/", ""}},
     "",
     {{"/media/deck/X", PlaceOutcome::ImageAbsent}}},
    {"NothingMounted", {}, "", {{"/proc/self/mounts", PlaceOutcome::Missing}, {"/media", PlaceOutcome::Missing}}},
};

class HostDisc : public ::testing::TestWithParam<DiscCase> {};

TEST_P(HostDisc, FindsTheFirstMountWithTheMarkerFile) {
    const DiscCase& c = GetParam();
    FakeHost host;
    host.SetVariable("USER", "deck");
    for (const auto& [path, text] : c.files) {
        if (path.back() == '/') {
            // Plant wants no leading "/", so "/media/deck/X/DATA/" goes in as
            // "media/deck/X/DATA/".
            host.Plant({{path.substr(1), {}}});
        } else {
            host.PlantText(path, text);
        }
    }
    const SourceReport report = FindHostDisc(host);
    EXPECT_EQ(report.source, SourceId::Disc);
    // Local("") would give the scratch root, not an empty path, so a row without a find is
    // compared with "" directly.
    EXPECT_EQ(report.path, c.found.empty() ? "" : host.Local(c.found)) << Describe(report);
    EXPECT_LE(CountOutcome(report, PlaceOutcome::Found), 1);
    for (const Expect& expect : c.noted) {
        const Noted noted = NotedFor(report, expect.place);
        // An unsearched place also comes back as Missing, so the outcome alone would prove nothing
        // in the NothingMounted row.
        EXPECT_TRUE(noted.lookedAt) << expect.place << "\n" << Describe(report);
        EXPECT_EQ(noted.outcome, expect.outcome) << expect.place << "\n" << Describe(report);
    }
    // NotedFor stops at the first match and would hide a second entry, hence the count.
    if (std::string(c.name) == "MountSeenInAFolderAlreadyIsNotLookedAtTwice") {
        EXPECT_EQ(CountOutcome(report, PlaceOutcome::ImageAbsent), 1) << Describe(report);
    }
}

INSTANTIATE_TEST_SUITE_P(Mounts, HostDisc, ::testing::ValuesIn(kCases), CaseName());

TEST(HostDiscUser, MountFoldersOfTheUserComeFromTheHomeWhenUserIsUnset) {
    FakeHost host;
    host.SetHome("/home/alice");
    host.PlantText("/run/media/alice/TR/DATA/CRED1.PCX", "x");
    EXPECT_EQ(FindHostDisc(host).path, host.Local("/run/media/alice/TR"));
}

} // namespace
} // namespace quarrow::test
