#pragma once
// Lays out the containers players keep their rips in, byte by byte, from
// the formats' public descriptions: Nero (.nrg), Alcohol (.mds beside
// .mdf) and ECM. Hostile variants are made by editing the bytes after.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "container_track.h"
#include "image_writer.h"

namespace quarrow::test {

// A plain image's user data as a container stores its sectors: raw ones
// with intact codes, Mode 2 with a Form 1 subheader, subchannel as zeros;
// the headers name sector firstAddress and on.
Bytes StoreSectors(const Bytes& plain, StoredSectors stored, std::uint32_t firstAddress = 0);

enum class NeroFooter { Nero, Ner5 };         // 32-bit chunks DAOI/ETNF, or 64-bit DAOX/ETN2
enum class NeroWriting { DiscAtOnce, TrackAtOnce };
struct NeroSpec {
    NeroFooter footer = NeroFooter::Ner5;
    NeroWriting writing = NeroWriting::DiscAtOnce;
    StoredSectors stored = StoredSectors::UserData;
    bool audioFirst = false; // an audio track before the data track
};
inline constexpr std::uint32_t kNeroPregapSectors = 150;
inline constexpr std::uint32_t kAudioSectors = 20;

// The image: disc-at-once puts the data track's 150-sector pregap first
// (its index 1 then lies 150 sectors in); an audio track of kAudioSectors
// follows the data track (or comes first, and the data track's headers
// name where it then lies); then the chunk list and footer. claimed: what
// the chunk list calls the data track's sectors; unset: what they are.
Bytes WriteNeroImage(const Bytes& plain, const NeroSpec& spec, std::optional<StoredSectors> claimed = std::nullopt);
// Where the chunk list of a Nero image begins, from its footer.
std::size_t NeroChunkList(const Bytes& image);

struct AlcoholImage {
    Bytes mds;
    Bytes mdf;
};
// One session: the lead-in entries, the data track and an audio track
// after it (or before, with audioFirst); the .mds names "*.mdf".
// claimed: what the .mds calls the data track's sectors; unset: what they are.
AlcoholImage WriteAlcoholImage(const Bytes& plain, StoredSectors stored, bool audioFirst = false,
                               std::optional<StoredSectors> claimed = std::nullopt);
inline constexpr std::size_t kAlcoholSessionBlocks = 88;
inline constexpr std::size_t kAlcoholTrackBlocks = 112;

// ECM packing as the ecm tool does it: every Mode 1 sector, and every Mode 2
// sector after its 16 bytes of sync and header, whose codes rebuild exactly
// is packed; everything else is kept as it is. Bytes go to sink in order.
class EcmPacker {
public:
    explicit EcmPacker(std::function<void(const std::uint8_t*, std::size_t)> sink);
    void Write(const std::uint8_t* data, std::size_t size);
    void Finish();

private:
    void Pack(bool final);
    void Flush(int type);
    void PutRun(int type, std::uint64_t countLess1);

    std::function<void(const std::uint8_t*, std::size_t)> m_sink;
    Bytes m_pending;
    std::size_t m_at = 0;
    Bytes m_literal;
    Bytes m_packed; // payload of the run being gathered
    int m_type = -1;
    std::uint64_t m_count = 0;
    std::uint32_t m_edc = 0;
};
Bytes PackEcm(const Bytes& file);

} // namespace quarrow::test
