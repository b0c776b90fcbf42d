// The disc search reading the drives themselves when no mount holds the
// game: a fake /dev whose sr0, sr1 ... are image files (or links to a loop
// device), each drive told apart as empty, holding another disc, not to be
// read by the user, or holding the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_host.h"
#include "host_sources.h"
#include "image_writer.h"

#ifdef __linux__
#include <sys/fsuid.h>

#include "loop_device.h"
#endif

namespace quarrow::test {
namespace {

// Only Linux names its drives so; elsewhere the search finds none.
#ifdef __linux__

Bytes GameDisc() {
    return BuildImage({{"DATA/CRED1.PCX;1", PatternBytes(3000, 1)}, {"FMV/INTRO.RPL;1", PatternBytes(9000, 2)}});
}

void PlantDisc(const FakeHost& host, const std::string& device, const Bytes& image) {
    host.Plant({{device.substr(1), image}});
}

struct DriveCase {
    const char* name;
    std::function<void(const FakeHost&)> plant;
    std::string found; // the device that holds the game; empty for none
    std::vector<Expect> noted;
};

const DriveCase kDriveCases[] = {
    {"GameInTheFirstDrive", [](const FakeHost& host) { PlantDisc(host, "/dev/sr0", GameDisc()); }, "/dev/sr0",
     {{"/dev/sr0", PlaceOutcome::Found, "read through its drive"}}},
    {"EmptyDriveThenTheGame",
     [](const FakeHost& host) {
         PlantDisc(host, "/dev/sr0", {});
         PlantDisc(host, "/dev/sr1", GameDisc());
     },
     "/dev/sr1", {{"/dev/sr0", PlaceOutcome::ImageAbsent, "holds no disc"}}},
    {"DrivesInTheOrderOfTheirNumbers",
     [](const FakeHost& host) {
         PlantDisc(host, "/dev/sr10", GameDisc());
         PlantDisc(host, "/dev/sr2", GameDisc());
     },
     "/dev/sr2", {}},
    {"AnotherDisc", [](const FakeHost& host) { PlantDisc(host, "/dev/sr0", BuildImage({{"DOCS/README.TXT;1", PatternBytes(100)}})); },
     "", {{"/dev/sr0", PlaceOutcome::ImageAbsent, "not this game's: no DATA/CRED1.PCX"}}},
    {"MarkerThatIsAFolder",
     [](const FakeHost& host) { PlantDisc(host, "/dev/sr0", BuildImage({{"DATA/CRED1.PCX/X.TXT;1", PatternBytes(100)}})); },
     "", {{"/dev/sr0", PlaceOutcome::ImageAbsent, "not this game's"}}},
    {"NoVolumeAsOnAnAudioCd",
     [](const FakeHost& host) { PlantDisc(host, "/dev/sr0", Bytes(40 * kSector, 0)); }, "",
     {{"/dev/sr0", PlaceOutcome::ImageAbsent, "without an ISO 9660 volume"}}},
    {"CutShortBeforeItsFolders",
     [](const FakeHost& host) {
         Bytes image = GameDisc();
         image.resize(18 * kSector);
         PlantDisc(host, "/dev/sr0", image);
     },
     "", {{"/dev/sr0", PlaceOutcome::ImageAbsent, "reading it stopped"}}},
    {"RawSectorsReadAsAnyImage", [](const FakeHost& host) { PlantDisc(host, "/dev/sr0", WrapRawMode1(GameDisc())); },
     "/dev/sr0", {}},
    {"CdromThatLinksToALookedAtDrive",
     [](const FakeHost& host) {
         PlantDisc(host, "/dev/sr0", {});
         host.Link("/dev/cdrom", "sr0");
     },
     "", {{"/dev/cdrom", PlaceOutcome::SameAsEarlier, "/dev/sr0"}}},
    {"CdromAlone", [](const FakeHost& host) { PlantDisc(host, "/dev/cdrom", GameDisc()); }, "/dev/cdrom", {}},
    {"OtherNamesAreNoDrives",
     [](const FakeHost& host) {
         PlantDisc(host, "/dev/sra", GameDisc());
         PlantDisc(host, "/dev/sr0x", GameDisc());
         PlantDisc(host, "/dev/sda", GameDisc());
     },
     "", {{"/dev/cdrom", PlaceOutcome::Missing}}},
    {"AFolderIsNoDrive", [](const FakeHost& host) { host.Plant({{"dev/sr0/", {}}}); }, "",
     {{"/dev/sr0", PlaceOutcome::Unreadable, "a folder, not a disc drive"}}},
    {"NoDevicesAtAll", [](const FakeHost&) {}, "", {{"/dev/cdrom", PlaceOutcome::Missing}}},
    // Opened without waiting for a writer, and never read.
    {"AFifoIsNoDrive", [](const FakeHost& host) { ASSERT_TRUE(host.Fifo("/dev/sr0")); }, "",
     {{"/dev/sr0", PlaceOutcome::Unreadable, "a FIFO, not a disc drive"}}},
    // More drives than any machine has: the search ends after kMaxDiscDrives.
    {"ManyDrivesAreBounded",
     [](const FakeHost& host) {
         for (int i = 0; i < 100; ++i) PlantDisc(host, "/dev/sr" + std::to_string(i), {});
         PlantDisc(host, "/dev/sr99", GameDisc());
     },
     "", {{"/dev/sr30", PlaceOutcome::ImageAbsent}, {"/dev/cdrom", PlaceOutcome::Missing}}},
};

class HostDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(HostDrive, ReadsTheDrivesWhenNoMountHoldsTheGame) {
    const DriveCase& c = GetParam();
    FakeHost host;
    c.plant(host);
    const SourceReport report = FindHostDisc(host, DiscDrives::Read);
    EXPECT_EQ(report.path, c.found.empty() ? "" : host.Local(c.found)) << Describe(report);
    EXPECT_EQ(report.drive, !c.found.empty());
    EXPECT_EQ(report.CopiedAsFolder(), c.found.empty());
    EXPECT_LE(CountOutcome(report, PlaceOutcome::Found), 1);
    EXPECT_FALSE(NotedFor(report, "/dev/sr31").lookedAt) << "more than kMaxDiscDrives looked at";
    if (!c.found.empty()) ExpectNoted(report, {{c.found, PlaceOutcome::Found}});
    ExpectNoted(report, c.noted);
}

INSTANTIATE_TEST_SUITE_P(Drives, HostDrive, ::testing::ValuesIn(kDriveCases), CaseName());

TEST(HostDriveOrder, AMountThatHoldsTheGameWinsAndTheDrivesAreNotRead) {
    FakeHost host;
    host.SetVariable("USER", "deck");
    host.PlantText("/media/deck/TOMBRAID/DATA/CRED1.PCX", "x");
    PlantDisc(host, "/dev/sr0", GameDisc());
    const SourceReport report = FindHostDisc(host, DiscDrives::Read);
    EXPECT_EQ(report.path, host.Local("/media/deck/TOMBRAID"));
    EXPECT_FALSE(report.drive);
    EXPECT_FALSE(NotedFor(report, "/dev/sr0").lookedAt) << Describe(report);
}

// Under Wine the host's drives are not read: the dialog copies a disc through
// its files, and a Windows program cannot read a device of the host as an image.
TEST(HostDriveOrder, OnlyTheFinderThatReadsDrivesLooksAtThem) {
    for (const DiscDrives drives : {DiscDrives::Passed, DiscDrives::Read}) {
        auto owned = std::make_unique<FakeHost>();
        PlantDisc(*owned, "/dev/sr0", GameDisc());
        const std::string device = owned->Local("/dev/sr0");
        const SourceReport report = MakeHostSourceFinder(std::move(owned), drives)->Find(SourceId::Disc);
        EXPECT_EQ(report.path, drives == DiscDrives::Read ? device : "") << Describe(report);
        EXPECT_EQ(NotedFor(report, "/dev/sr0").lookedAt, drives == DiscDrives::Read);
    }
}

// Root reads what it likes: the file access runs as nobody meanwhile.
TEST(HostDriveAccess, ADriveTheUserMayNotReadNamesTheCdromGroup) {
    FakeHost host;
    PlantDisc(host, "/dev/sr0", GameDisc());
    std::filesystem::permissions(host.Local("/dev/sr0"), std::filesystem::perms::none);
    const int previous = setfsuid(65534);
    const SourceReport report = FindHostDisc(host, DiscDrives::Read);
    setfsuid(previous);
    EXPECT_FALSE(report.Found());
    ExpectNoted(report, {{"/dev/sr0", PlaceOutcome::Unreadable, "add yourself to the cdrom group"}});
}

TEST(HostDriveLoop, AGameDiscInALoopDeviceIsFound) {
    FakeHost host;
    const std::string image = host.Local("/game.iso");
    WriteBytes(image, GameDisc());
    const LoopDevice loop(image);
    if (loop.Path().empty()) GTEST_SKIP() << loop.Why();
    ASSERT_TRUE(host.Link("/dev/sr0", loop.Path()));
    const SourceReport report = FindHostDisc(host, DiscDrives::Read);
    EXPECT_EQ(report.path, host.Local("/dev/sr0")) << Describe(report);
    EXPECT_TRUE(report.drive);
}
#endif

} // namespace
} // namespace quarrow::test
