#pragma once
// A disc of two tracks, as a video CD or a mixed disc is: the volume's
// records place a file in the second track, behind the data track's end,
// and each container describes the data track alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "container_writer.h"
#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {

inline const char* const kLaterTrackFile = "MPEGAV/AVSEQ01.DAT;1";

// The game's folders in the first track; kLaterTrackFile, laid out last,
// begins the second.
struct TwoTrackDisc {
    Bytes plain;                 // the whole volume, both tracks' sectors
    std::uint32_t dataSectors;   // the first track's: up to kLaterTrackFile
    Bytes FirstTrack() const { return Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(dataSectors) * kSector); }
};

inline const TwoTrackDisc& TwoTrackVolume() {
    static const TwoTrackDisc disc = [] {
        const Bytes later = PatternBytes(3 * kSector, 8);
        Bytes plain = BuildImage({
            {"DATA/CRED1.PCX;1", PatternBytes(5000, 1)},
            {"DATA/SUB/MAP.DAT;1", PatternBytes(12, 2)},
            {"FMV/INTRO.AVI;1", PatternBytes(3000, 4)},
            {"README.TXT;1", PatternBytes(90, 6)},
            {kLaterTrackFile, later},
        });
        const auto at = std::search(plain.begin(), plain.end(), later.begin(), later.end());
        if (at == plain.end() || (at - plain.begin()) % kSector != 0) throw std::runtime_error("no later file");
        return TwoTrackDisc{plain, static_cast<std::uint32_t>((at - plain.begin()) / kSector)};
    }();
    return disc;
}

// The files of a rip of that disc, and the one to give quarrow.
struct TwoTrackRip {
    const char* name;
    const char* named;
    Tree (*files)();
};

inline const std::vector<TwoTrackRip>& TwoTrackRips() {
    static const std::vector<TwoTrackRip> rips = {
        {"Cue", "disc.cue",
         [] {
             const TwoTrackDisc& disc = TwoTrackVolume();
             const std::string sheet = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                       "  TRACK 02 MODE1/2352\r\n    INDEX 01 " +
                                       Msf(disc.dataSectors) + "\r\n";
             return Tree{{"disc.cue", Text(sheet)}, {"disc.bin", WrapRawMode1(disc.plain)}};
         }},
        {"CueFilePerTrack", "disc.cue",
         [] {
             const TwoTrackDisc& disc = TwoTrackVolume();
             const Bytes later(disc.plain.begin() + static_cast<std::ptrdiff_t>(disc.dataSectors) * kSector, disc.plain.end());
             const std::string sheet = "FILE \"disc-01.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                       "FILE \"disc-02.bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
             return Tree{{"disc.cue", Text(sheet)},
                         {"disc-01.bin", WrapRawMode1(disc.FirstTrack())},
                         {"disc-02.bin", WrapRawMode1(later, disc.dataSectors)}};
         }},
        {"CloneCd", "disc.ccd",
         [] {
             const TwoTrackDisc& disc = TwoTrackVolume();
             return Tree{
                 {"disc.ccd", Text(CloneCdDescriptor(1, disc.dataSectors, {kAudioSectors}))},
                 {"disc.img", Join(WrapRawMode1(disc.FirstTrack()), AudioSectors(150 + kAudioSectors))}};
         }},
        {"Alcohol", "disc.mds",
         [] {
             const AlcoholImage image = WriteAlcoholImage(TwoTrackVolume().FirstTrack(), StoredSectors::RawMode1);
             return Tree{{"disc.mds", image.mds}, {"disc.mdf", image.mdf}};
         }},
        {"Nero", "disc.nrg",
         [] {
             const NeroSpec spec{NeroFooter::Ner5, NeroWriting::DiscAtOnce, StoredSectors::RawMode1, false};
             return Tree{{"disc.nrg", WriteNeroImage(TwoTrackVolume().FirstTrack(), spec)}};
         }},
    };
    return rips;
}

} // namespace quarrow::test
