#include "tree_walker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

#include "first_failure.h"
#include "iso_records.h"
#include "native_file.h"
#include "rock_ridge.h"
#include "safe_name.h"

namespace quarrow {
namespace {

// A file recorded in several records, gathered until its last record.
struct PendingFile {
    std::string identifier;
    std::vector<FileExtent> extents;
    std::uint64_t size = 0;
    ExtractResult problem = ExtractOk;
    bool recordDamaged = false;
    std::optional<ZisofsEntry> zisofs; // from its first record
};

// The sector of a directory's records being walked, kept with that directory
// so that coming back to it from a child reads and checks nothing again. The
// bytes the image did not hold are zeroed, so that nothing of an earlier read
// can pass for a record.
struct LoadedSector {
    std::optional<std::uint64_t> sector;
    std::uint32_t present = 0;
    bool damaged = false; // it failed its error codes
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kLogicalSectorSize);
};

// One directory being walked.
struct OpenDirectory {
    std::uint32_t start = 0;
    std::uint64_t end = 0;      // start + Data Length
    std::uint64_t position = 0; // next record
    std::string path;
    std::string relativePath;
    // False below a directory the visitor skipped: walked for the guards
    // alone, nothing offered and no problem reported.
    bool offered = true;
    std::unordered_set<std::wstring> names; // NameKey of every output name given here
    std::optional<PendingFile> pending;     // a file whose last record is still to come
    LoadedSector loaded;
};

class Walk {
public:
    Walk(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures, const PassedOverVisitor& passedOver)
        : m_reader(reader), m_visit(visit), m_failures(failures), m_passedOver(passedOver) {}

    ExtractResult Run(const PrimaryVolume& volume) {
        const std::uint64_t rootOffset = std::uint64_t{volume.rootLocation} * kLogicalSectorSize;
        if (rootOffset > UINT32_MAX) return ExtractImageTruncated;
        m_visited.insert(static_cast<std::uint32_t>(rootOffset));
        OpenDirectory root;
        root.start = static_cast<std::uint32_t>(rootOffset);
        root.end = rootOffset + volume.rootDataLength;
        root.position = rootOffset;
        root.path.assign(1, '.'); // GCC 12 at -O3 warns wrongly of a literal copied in here
        m_stack.push_back(std::move(root));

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
        if (directory.position >= directory.end) return EndDirectory(ExtractOk);
        const std::uint64_t sector = directory.position / kLogicalSectorSize;
        const auto inSector = static_cast<std::uint32_t>(directory.position % kLogicalSectorSize);
        // A sector holds the records of one directory only. One that a second
        // directory reaches (extents that overlap) ends that directory, so that
        // no image can make the walk read the same sectors over and over.
        if (inSector == 0 && !m_directorySectors.insert(sector).second) return EndDirectory(ExtractBadDirectory);
        const std::uint32_t present = Load(directory.loaded, sector);
        if (inSector >= present) return EndDirectory(ExtractImageTruncated);

        DirectoryRecord record;
        switch (DecodeDirectoryRecord(directory.loaded.bytes.data() + inSector, kLogicalSectorSize - inSector, record)) {
        case RecordStatus::EndOfSector:
            directory.position = (sector + 1) * kLogicalSectorSize;
            return true;
        case RecordStatus::Malformed:
            return EndDirectory(present < kLogicalSectorSize ? ExtractImageTruncated : ExtractBadDirectory);
        case RecordStatus::Record:
            break;
        }
        if (inSector + record.length > present) return EndDirectory(ExtractImageTruncated);
        // The first record met is the root's ".": whether it declares System
        // Use entries holds for the whole volume.
        if (!m_sharingChecked) {
            m_sharingChecked = true;
            m_sharingSkip = SharingProtocolSkip(record.systemUse);
        }
        directory.position += record.length;
        return Meet(record, directory.loaded.damaged);
    }

    // Returns the number of bytes of the sector the image holds.
    std::uint32_t Load(LoadedSector& loaded, std::uint64_t sector) {
        if (loaded.sector == sector) return loaded.present;
        loaded.sector = sector;
        const std::uint64_t offset = sector * kLogicalSectorSize;
        const std::uint32_t damagedBefore = m_reader.PeekSectorChecks().damaged;
        loaded.present = offset > UINT32_MAX - (kLogicalSectorSize - 1)
                             ? 0
                             : m_reader.Read(static_cast<std::uint32_t>(offset), kLogicalSectorSize, loaded.bytes.data());
        loaded.damaged = m_reader.PeekSectorChecks().damaged != damagedBefore;
        std::memset(loaded.bytes.data() + loaded.present, 0, kLogicalSectorSize - loaded.present);
        return loaded.present;
    }

    // Ends the directory on top for the reason given (ExtractOk: its Data
    // Length is used up). A file still waiting for its last record is
    // offered as one that cannot be extracted.
    bool EndDirectory(ExtractResult why) {
        bool goOn = true;
        if (m_stack.back().pending) {
            goOn = OfferPending(why == ExtractImageTruncated ? ExtractImageTruncated : ExtractBadDirectory);
        }
        if (m_stack.back().offered) m_failures.Note(why);
        m_stack.pop_back();
        return goOn;
    }

    bool Meet(const DirectoryRecord& record, bool recordDamaged) {
        OpenDirectory& directory = m_stack.back();
        if (directory.pending) {
            if (!record.IsDirectory() && record.identifier == directory.pending->identifier) {
                AddExtent(*directory.pending, record);
                directory.pending->recordDamaged |= recordDamaged;
                return record.HasMoreExtents() ? true : OfferPending(ExtractOk);
            }
            // The file's records broke off before its last one.
            if (!OfferPending(ExtractBadDirectory)) return false;
        }
        if (record.HasMoreExtents()) {
            PendingFile pending;
            pending.identifier = std::string(record.identifier);
            pending.recordDamaged = recordDamaged;
            RockRidgeRecord rockRidge;
            pending.problem = ReadSystemUse(record, pending.recordDamaged, rockRidge);
            if (pending.problem == ExtractOk) pending.problem = CompressionProblem(rockRidge);
            pending.zisofs = rockRidge.zisofs;
            AddExtent(pending, record);
            m_stack.back().pending = std::move(pending);
            return true;
        }

        RockRidgeRecord rockRidge;
        ExtractResult problem = ReadSystemUse(record, recordDamaged, rockRidge);
        // Its place is taken by the CL record that names it.
        if (rockRidge.relocated && record.IsDirectory()) return true;
        const bool isDirectory = record.IsDirectory() || rockRidge.childLink.has_value();

        bool passedOver = false;
        TreeEntry entry = EntryFor(record.identifier, isDirectory, recordDamaged, passedOver);
        entry.recordDamaged = recordDamaged;
        entry.size = record.dataLength;
        if (rockRidge.childLink && !record.IsDirectory()) {
            if (problem == ExtractOk) problem = LinkedDirectory(*rockRidge.childLink, entry);
        } else if (!isDirectory && entry.size == 0) {
            entry.offset = 0; // no data, so no extent to reach
        } else if (!record.ExtentOffset(entry.offset)) {
            entry.offset = 0;
            problem = ExtractImageTruncated;
        }
        entry.problem = problem;
        if (entry.problem == ExtractOk) {
            if (entry.isDirectory) {
                if (entry.depth > kMaxDirectoryDepth || m_visited.count(entry.offset) != 0) {
                    // A directory met twice is a loop or a shared subtree; either
                    // way walking it again could go on for ever.
                    entry.problem = ExtractBadDirectory;
                }
            } else if (entry.size != 0) {
                entry.extents.push_back({entry.offset, entry.size});
            }
        }
        if (!isDirectory && entry.problem == ExtractOk) {
            entry.problem = CompressionProblem(rockRidge);
            entry.zisofs = rockRidge.zisofs;
        }
        entry.notAFile = rockRidge.notAFile && !isDirectory;
        if (passedOver || entry.notAFile) return PassOver(entry);
        return Offer(std::move(entry));
    }

    // The Rock Ridge facts of a named record, and the problem its System
    // Use entries have. A continuation area in a damaged sector marks the
    // record damaged.
    ExtractResult ReadSystemUse(const DirectoryRecord& record, bool& recordDamaged, RockRidgeRecord& rockRidge) {
        if (!m_sharingSkip || IsSelfOrParent(record.identifier)) return ExtractOk;
        const std::uint32_t damagedBefore = m_reader.PeekSectorChecks().damaged;
        const SystemUseStatus status = ReadRockRidge(m_reader, record.systemUse, *m_sharingSkip, rockRidge);
        if (m_reader.PeekSectorChecks().damaged != damagedBefore) recordDamaged = true;
        switch (status) {
        case SystemUseStatus::Ok: return ExtractOk;
        case SystemUseStatus::OutsideImage: return ExtractImageTruncated;
        case SystemUseStatus::Malformed: break;
        }
        return ExtractBadDirectory;
    }

    // Points entry at the folder a CL entry names: its records begin at
    // location with a "." record of its own, which gives their length.
    ExtractResult LinkedDirectory(std::uint32_t location, TreeEntry& entry) {
        const std::uint64_t offset = std::uint64_t{location} * kLogicalSectorSize;
        if (offset > UINT32_MAX) return ExtractImageTruncated;
        entry.offset = static_cast<std::uint32_t>(offset);
        LoadedSector target;
        const std::uint32_t present = Load(target, location);
        if (target.damaged) entry.recordDamaged = true;
        DirectoryRecord dot;
        if (DecodeDirectoryRecord(target.bytes.data(), kLogicalSectorSize, dot) != RecordStatus::Record ||
            dot.length > present) {
            return present < kLogicalSectorSize ? ExtractImageTruncated : ExtractBadDirectory;
        }
        if (!dot.IsDirectory() || dot.identifier != std::string_view("\0", 1) || dot.location != location) {
            return ExtractBadDirectory;
        }
        entry.size = dot.dataLength;
        return ExtractOk;
    }

    static bool IsSelfOrParent(std::string_view identifier) {
        return identifier == std::string_view("\0", 1) || identifier == "\1";
    }

    // A ZF entry that is not zisofs leaves a file that cannot be written as
    // it is stored.
    static ExtractResult CompressionProblem(const RockRidgeRecord& rockRidge) {
        return rockRidge.compressed && !rockRidge.zisofs ? ExtractCompressedFileBad : ExtractOk;
    }

    static void AddExtent(PendingFile& file, const DirectoryRecord& record) {
        std::uint32_t offset = 0;
        if (!record.ExtentOffset(offset)) {
            if (file.problem == ExtractOk) file.problem = ExtractImageTruncated;
            return;
        }
        file.extents.push_back({offset, record.dataLength});
        file.size += record.dataLength;
        // No logical space of 4 GiB holds more data than that.
        if (file.size > UINT32_MAX && file.problem == ExtractOk) file.problem = ExtractImageTruncated;
    }

    // Offers the gathered file, with the problem given when its own extents
    // had none.
    bool OfferPending(ExtractResult brokenOff) {
        PendingFile file = std::move(*m_stack.back().pending);
        m_stack.back().pending.reset();
        bool passedOver = false;
        TreeEntry entry = EntryFor(file.identifier, false, file.recordDamaged, passedOver);
        entry.recordDamaged = file.recordDamaged;
        entry.problem = file.problem != ExtractOk ? file.problem : brokenOff;
        if (entry.problem == ExtractOk || passedOver) {
            entry.offset = file.extents.empty() ? 0 : file.extents.front().offset;
            entry.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(file.size, UINT32_MAX));
            entry.extents = std::move(file.extents);
            entry.zisofs = file.zisofs;
        }
        if (passedOver) return PassOver(entry);
        return Offer(std::move(entry));
    }

    // The entry for a record of the directory on top; passedOver is set
    // when its name is unsafe or an earlier record of the directory gave it.
    // A record that failed its codes keeps no name from the records after it.
    TreeEntry EntryFor(std::string_view identifier, bool isDirectory, bool recordDamaged, bool& passedOver) {
        OpenDirectory& parent = m_stack.back();
        const std::optional<std::string> name = OutputNameFor(identifier, isDirectory);
        passedOver = !name || (recordDamaged ? parent.names.count(NameKey(*name)) != 0
                                             : !parent.names.insert(NameKey(*name)).second);

        TreeEntry entry;
        entry.path = parent.path + '\\';
        entry.path.append(identifier);
        if (!passedOver) {
            entry.relativePath = parent.relativePath.empty() ? *name : JoinPath(parent.relativePath, *name);
        }
        entry.isDirectory = isDirectory;
        entry.depth = static_cast<int>(m_stack.size());
        return entry;
    }

    // "." and ".." are no names the walk passes over.
    bool PassOver(const TreeEntry& entry) {
        if (IsSelfOrParent(std::string_view(entry.path).substr(entry.path.rfind('\\') + 1))) return true;
        if (m_stack.back().offered && m_passedOver) m_passedOver(entry);
        return true;
    }

    // Shows the entry to the visitor where its directory is offered, and
    // walks into a sound directory whatever the answer. A directory whose
    // record failed its codes may point anywhere: it is never entered, so
    // that it cannot take sectors from the directories that do own them.
    bool Offer(TreeEntry entry) {
        const bool offered = m_stack.back().offered;
        bool taken = false;
        if (offered) {
            const WalkStep step = m_visit(entry);
            if (step == WalkStep::Stop) return false;
            taken = step == WalkStep::Take;
        }
        if (entry.problem != ExtractOk) {
            if (taken) m_failures.Note(entry.problem);
            return true;
        }
        if (entry.isDirectory && !entry.recordDamaged) {
            m_visited.insert(entry.offset);
            OpenDirectory child;
            child.start = entry.offset;
            child.end = std::uint64_t{entry.offset} + entry.size;
            child.position = entry.offset;
            child.path = std::move(entry.path);
            child.relativePath = std::move(entry.relativePath);
            child.offered = taken;
            m_stack.push_back(std::move(child));
        }
        return true;
    }

    FileReader& m_reader;
    const TreeVisitor& m_visit;
    std::vector<OpenDirectory> m_stack;
    std::unordered_set<std::uint32_t> m_visited;
    std::unordered_set<std::uint64_t> m_directorySectors; // sectors whose records were walked
    FirstFailure& m_failures;
    const PassedOverVisitor& m_passedOver;
    bool m_sharingChecked = false;
    std::optional<std::uint8_t> m_sharingSkip; // set when the volume has System Use entries
};

} // namespace

std::string ListedPath(const TreeEntry& entry) {
    std::string path = entry.path.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (entry.isDirectory) path += '/';
    return path;
}

ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit) {
    FirstFailure failures;
    return WalkTree(reader, visit, failures);
}

bool ReadVolumeDescriptor(FileReader& reader, unsigned char* descriptor) {
    return reader.Read(kPrimaryVolumeOffset, kLogicalSectorSize, descriptor) == kLogicalSectorSize;
}

bool NoVolumeToWalk(ExtractResult result) {
    return result == ExtractNotPrimaryVolume || result == ExtractBadIdentifier || result == ExtractDescriptorCut;
}

ExtractResult WalkTree(FileReader& reader, const TreeVisitor& visit, FirstFailure& failures) {
    unsigned char descriptor[kLogicalSectorSize] = {};
    if (!ReadVolumeDescriptor(reader, descriptor)) return ExtractDescriptorCut;
    return WalkVolume(reader, DecodePrimaryVolume(descriptor), visit, failures);
}

ExtractResult WalkVolume(FileReader& reader, const PrimaryVolume& volume, const TreeVisitor& visit,
                         FirstFailure& failures, const PassedOverVisitor& passedOver) {
    if (!volume.isPrimary) return ExtractNotPrimaryVolume;
    if (!volume.hasIdentifier) return ExtractBadIdentifier;
    return Walk(reader, visit, failures, passedOver).Run(volume);
}

} // namespace quarrow
