#include "sector_owners.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "first_failure.h"
#include "tree_walker.h"

namespace quarrow {
namespace {

// Descriptors past sector 16 looked at before giving up on a terminator; a
// disc has a handful (primary, supplementary, boot record, terminator).
constexpr std::uint32_t kMaxDescriptorSectors = 64;

std::uint64_t SectorsFor(std::uint64_t bytes) {
    return (bytes + kLogicalSectorSize - 1) / kLogicalSectorSize;
}

// From sector 16 up to and including the terminator (type 255), as far as
// the sectors carry the standard identifier.
void AddDescriptors(FileReader& reader, SectorOwnerMap& map) {
    unsigned char sector[kLogicalSectorSize];
    std::uint32_t end = 16;
    for (std::uint32_t at = 16; at < 16 + kMaxDescriptorSectors; ++at) {
        if (reader.Read(at * kLogicalSectorSize, kLogicalSectorSize, sector) != kLogicalSectorSize) break;
        if (std::memcmp(sector + 1, "CD001", 5) != 0) break;
        end = at + 1;
        if (sector[0] == 255) break;
    }
    if (end > 16) map.AddSectors(map.AddOwner({OwnerKind::Descriptors, {}}), 16, end - 16);
}

void AddPathTables(const PrimaryVolume& volume, SectorOwnerMap& map) {
    if (volume.pathTableSize == 0) return;
    const std::uint32_t owner = map.AddOwner({OwnerKind::PathTables, {}});
    for (const std::uint32_t location :
         {volume.pathTableL, volume.optionalPathTableL, volume.pathTableM, volume.optionalPathTableM}) {
        if (location != 0) map.AddSectors(owner, location, SectorsFor(volume.pathTableSize));
    }
}

} // namespace

std::uint32_t SectorOwnerMap::AddOwner(SectorOwner owner) {
    m_owners.push_back(std::move(owner));
    return static_cast<std::uint32_t>(m_owners.size() - 1);
}

void SectorOwnerMap::AddSectors(std::uint32_t owner, std::uint64_t first, std::uint64_t count) {
    if (count == 0) return;
    const std::uint64_t end = count > UINT64_MAX - first ? UINT64_MAX : first + count;
    m_extents.push_back({first, end, owner});
}

void SectorOwnerMap::Build() {
    struct Boundary {
        std::uint64_t sector;
        std::uint32_t owner;
        bool starts;
    };
    std::vector<Boundary> boundaries;
    boundaries.reserve(m_extents.size() * 2);
    for (const Extent& extent : m_extents) {
        boundaries.push_back({extent.first, extent.owner, true});
        boundaries.push_back({extent.end, extent.owner, false});
    }
    m_extents.clear();
    m_extents.shrink_to_fit();
    std::sort(boundaries.begin(), boundaries.end(),
              [](const Boundary& a, const Boundary& b) { return a.sector < b.sector; });

    // One sweep: at each boundary the owners present change, and a span
    // begins unless its owners are those of the span before.
    std::map<std::uint32_t, std::uint32_t> present; // owner -> extents of it covering the sweep
    m_spans.assign(1, OwnerSpan{});
    for (std::size_t i = 0; i < boundaries.size();) {
        const std::uint64_t sector = boundaries[i].sector;
        for (; i < boundaries.size() && boundaries[i].sector == sector; ++i) {
            const Boundary& boundary = boundaries[i];
            if (boundary.starts) {
                ++present[boundary.owner];
            } else if (--present[boundary.owner] == 0) {
                present.erase(boundary.owner);
            }
        }
        OwnerSpan span;
        span.first = sector;
        span.ownerCount = present.size();
        for (auto it = present.begin(); it != present.end() && span.owners.size() < kMaxOwnersListed; ++it) {
            span.owners.push_back(it->first);
        }
        OwnerSpan& last = m_spans.back();
        if (span.owners == last.owners && span.ownerCount == last.ownerCount) continue;
        if (last.first == sector) {
            last = std::move(span); // the span before ends where it began
        } else {
            m_spans.push_back(std::move(span));
        }
    }
}

std::size_t SectorOwnerMap::SpanAt(std::uint64_t sector) const {
    const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), sector,
                                        [](std::uint64_t value, const OwnerSpan& span) { return value < span.first; });
    return static_cast<std::size_t>(after - m_spans.begin()) - 1;
}

std::uint64_t SectorOwnerMap::SpanEnd(std::size_t index) const {
    return index + 1 < m_spans.size() ? m_spans[index + 1].first : UINT64_MAX;
}

SectorOwnerMap FindSectorOwners(FileReader& reader, const PrimaryVolume& volume, const PathFilter& imports,
                                ExtractResult& walkResult) {
    SectorOwnerMap map;
    AddDescriptors(reader, map);
    AddPathTables(volume, map);
    map.AddSectors(map.AddOwner({OwnerKind::Folder, "/"}), volume.rootLocation, SectorsFor(volume.rootDataLength));
    bool recordsDamaged = false;
    const auto add = [&](const TreeEntry& entry, bool imported) {
        if (entry.isDirectory) {
            // A folder beyond 4 GiB has no offset; a looping one still owns
            // the records it points at.
            if (entry.problem != ExtractImageTruncated) {
                map.AddSectors(map.AddOwner({OwnerKind::Folder, ListedPath(entry), imported}),
                               entry.offset / kLogicalSectorSize, SectorsFor(entry.size));
            }
        } else if (!entry.extents.empty()) {
            const std::uint32_t owner = map.AddOwner({OwnerKind::File, ListedPath(entry), imported});
            for (const FileExtent& extent : entry.extents) {
                map.AddSectors(owner, extent.offset / kLogicalSectorSize, SectorsFor(extent.size));
            }
        }
    };
    FirstFailure failures;
    const ExtractResult walk = WalkVolume(
        reader, volume,
        [&](const TreeEntry& entry) {
            // What a damaged record says may be wrong, its name included:
            // the damage shows in the folder that holds it.
            if (entry.recordDamaged) {
                recordsDamaged = true;
                return WalkStep::Skip;
            }
            add(entry, !imports || imports(entry.path));
            return WalkStep::Take;
        },
        failures, [&](const TreeEntry& entry) {
            if (!entry.recordDamaged) add(entry, false);
        });
    walkResult = walk == ExtractOk && recordsDamaged ? ExtractSectorDamaged : walk;
    map.Build();
    return map;
}

} // namespace quarrow
