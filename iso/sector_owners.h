#pragma once
// What each logical sector of a volume belongs to: a file, a folder's
// records, the volume descriptors, the path tables, or nothing at all. Kept
// as spans between sorted boundaries, so that a run of sectors of any length
// splits by owner in a few binary searches.

#include <cstdint>
#include <string>
#include <vector>

#include "file_reader.h"
#include "iso_extract.h"
#include "iso_records.h"

namespace quarrow {

enum class OwnerKind : std::uint8_t { File, Folder, Descriptors, PathTables };

struct SectorOwner {
    OwnerKind kind = OwnerKind::File;
    // Files and folders as `quarrow list` shows them ("DATA/CRED1.PCX;1",
    // "DATA/"; the root folder is "/"); empty for the other kinds.
    std::string path;
    // An import takes it: false for a record the walk passes over (a name
    // that is unsafe or given twice) and for what the import's filter leaves.
    bool imported = true;

    friend bool operator==(const SectorOwner&, const SectorOwner&) = default;
};

// A hostile image can make any number of records share one sector; a span
// lists this many of them and counts the rest.
inline constexpr std::size_t kMaxOwnersListed = 16;

// Sectors from first up to the next span's first, all with the same owners.
struct OwnerSpan {
    std::uint64_t first = 0;
    std::vector<std::uint32_t> owners; // indices into Owners(), in the order they were added
    std::uint64_t ownerCount = 0;      // all owners, listed or not; 0: no record uses the span
};

class SectorOwnerMap {
public:
    // Registers an owner; its sectors follow through AddSectors.
    std::uint32_t AddOwner(SectorOwner owner);
    void AddSectors(std::uint32_t owner, std::uint64_t first, std::uint64_t count);
    // Turns what was added into spans. Nothing can be added afterwards.
    void Build();

    const std::vector<SectorOwner>& Owners() const { return m_owners; }
    const std::vector<OwnerSpan>& Spans() const { return m_spans; }
    // The span that holds sector. The spans cover every sector from 0 on.
    std::size_t SpanAt(std::uint64_t sector) const;
    // The first sector behind span index (UINT64_MAX for the last span).
    std::uint64_t SpanEnd(std::size_t index) const;

private:
    struct Extent {
        std::uint64_t first;
        std::uint64_t end;
        std::uint32_t owner;
    };
    std::vector<SectorOwner> m_owners;
    std::vector<Extent> m_extents;
    std::vector<OwnerSpan> m_spans{OwnerSpan{}};
};

// Looks up the owners of a volume whose primary descriptor is sound: the
// descriptors from sector 16 to the terminator, the path tables, and every
// record of a file or folder the directory walk reaches, those it passes
// over included. imports says which paths an import takes (the walk's
// ".\DATA\CRED1.PCX;1" form; none: every one). walkResult gets the walk's
// outcome (ExtractSectorDamaged when records lie in damaged sectors: what
// they list is not trusted); owners of what it could not reach stay unknown
// (no owner).
SectorOwnerMap FindSectorOwners(FileReader& reader, const PrimaryVolume& volume, const PathFilter& imports,
                                ExtractResult& walkResult);

} // namespace quarrow
