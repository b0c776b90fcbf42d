#include "tree_walker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

#include "first_failure.h"
#include "iso_records.h"
#include "native_file.h"
#include "safe_name.h"

namespace quarrow {
namespace {

// One directory being walked.
struct OpenDirectory {
    std::uint32_t start = 0;
    std::uint64_t end = 0;      // start + Data Length
    std::uint64_t position = 0; // next record
    std::string path;
    std::string relativePath;
};

// The last logical sector read, with the bytes the image did not hold zeroed
// so that nothing of an earlier read can pass for a record.
class SectorCache {
public:
    explicit SectorCache(FileReader& reader) : m_reader(reader) {}

    // Returns the number of bytes of the sector the image holds.
    std::uint32_t Load(std::uint64_t sector) {
        if (m_sector != sector) {
            m_sector = sector;
            const std::uint64_t offset = sector * kLogicalSectorSize;
            m_present = offset > UINT32_MAX - (kLogicalSectorSize - 1)
                            ? 0
                            : m_reader.Read(static_cast<std::uint32_t>(offset), kLogicalSectorSize, m_bytes);
            std::memset(m_bytes + m_present, 0, kLogicalSectorSize - m_present);
        }
        return m_present;
    }
    const unsigned char* Bytes() const { return m_bytes; }

private:
    FileReader& m_reader;
    std::optional<std::uint64_t> m_sector;
    std::uint32_t m_present = 0;
    unsigned char m_bytes[kLogicalSectorSize] = {};
};

class Walk {
public:
    Walk(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures)
        : m_cache(reader), m_visit(visit), m_failures(failures) {}

    ExtractResult Run(const PrimaryVolume& volume) {
        const std::uint64_t rootOffset = std::uint64_t{volume.rootLocation} * kLogicalSectorSize;
        if (rootOffset > UINT32_MAX) return ExtractImageTruncated;
        m_visited.insert(static_cast<std::uint32_t>(rootOffset));
        m_stack.push_back({static_cast<std::uint32_t>(rootOffset), rootOffset + volume.rootDataLength,
                           rootOffset, ".", ""});

        while (!m_stack.empty()) {
            if (!NextRecord()) return ExtractStopped;
        }
        return m_failures.Result();
    }

private:
    // Handles the record at the top directory's position, or ends that
    // directory. False when the visitor asked to stop.
    bool NextRecord() {
        OpenDirectory& directory = m_stack.back();
        if (directory.position >= directory.end) {
            m_stack.pop_back();
            return true;
        }
        const std::uint64_t sector = directory.position / kLogicalSectorSize;
        const auto inSector = static_cast<std::uint32_t>(directory.position % kLogicalSectorSize);
        // A sector holds the records of one directory only. One that a second
        // directory reaches (extents that overlap) ends that directory, so that
        // no image can make the walk read the same sectors over and over.
        if (inSector == 0 && !m_directorySectors.insert(sector).second) {
            EndDirectory(ExtractBadDirectory);
            return true;
        }
        const std::uint32_t present = m_cache.Load(sector);
        if (inSector >= present) {
            EndDirectory(ExtractImageTruncated);
            return true;
        }

        DirectoryRecord record;
        switch (DecodeDirectoryRecord(m_cache.Bytes() + inSector, kLogicalSectorSize - inSector, record)) {
        case RecordStatus::EndOfSector:
            directory.position = (sector + 1) * kLogicalSectorSize;
            return true;
        case RecordStatus::Malformed:
            EndDirectory(present < kLogicalSectorSize ? ExtractImageTruncated : ExtractBadDirectory);
            return true;
        case RecordStatus::Record:
            break;
        }
        if (inSector + record.length > present) {
            EndDirectory(ExtractImageTruncated);
            return true;
        }
        directory.position += record.length;
        return Offer(record);
    }

    void EndDirectory(ExtractResult why) {
        m_failures.Note(why);
        m_stack.pop_back();
    }

    bool Offer(const DirectoryRecord& record) {
        const OpenDirectory& parent = m_stack.back();
        const std::optional<std::string> name = OutputNameFor(record.identifier, record.IsDirectory());
        if (!name) return true;

        TreeEntry entry;
        entry.path = parent.path + '\\';
        entry.path.append(record.identifier);
        entry.relativePath = parent.relativePath.empty() ? *name : JoinPath(parent.relativePath, *name);
        entry.isDirectory = record.IsDirectory();
        entry.size = record.dataLength;
        entry.depth = static_cast<int>(m_stack.size());
        if (!record.ExtentOffset(entry.offset)) {
            entry.offset = 0;
            entry.problem = ExtractImageTruncated;
        } else if (entry.isDirectory && (entry.depth > kMaxDirectoryDepth || m_visited.count(entry.offset) != 0)) {
            // A directory met twice is a loop or a shared subtree; either
            // way walking it again could go on for ever.
            entry.problem = ExtractBadDirectory;
        }

        const WalkStep step = m_visit(entry);
        if (step == WalkStep::Stop) return false;
        if (step == WalkStep::Skip) return true;
        if (entry.problem != ExtractOk) {
            m_failures.Note(entry.problem);
            return true;
        }
        if (entry.isDirectory) {
            m_visited.insert(entry.offset);
            m_stack.push_back({entry.offset, std::uint64_t{entry.offset} + entry.size, entry.offset,
                               std::move(entry.path), std::move(entry.relativePath)});
        }
        return true;
    }

    SectorCache m_cache;
    const TreeVisitor& m_visit;
    std::vector<OpenDirectory> m_stack;
    std::unordered_set<std::uint32_t> m_visited;
    std::unordered_set<std::uint64_t> m_directorySectors; // sectors whose records were walked
    FirstFailure& m_failures;
};

} // namespace

ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit) {
    FirstFailure failures;
    return WalkTree(reader, visit, failures);
}

ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures) {
    unsigned char descriptor[kLogicalSectorSize] = {};
    reader.Read(kPrimaryVolumeOffset, kLogicalSectorSize, descriptor);
    const PrimaryVolume volume = DecodePrimaryVolume(descriptor);
    if (!volume.isPrimary) return ExtractNotPrimaryVolume;
    if (!volume.hasIdentifier) return ExtractBadIdentifier;
    return Walk(reader, visit, failures).Run(volume);
}

} // namespace quarrow
