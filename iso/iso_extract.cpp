#include "iso_extract.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "file_comparison.h"
#include "first_failure.h"
#include "io_buffer.h"
#include "iso_records.h"
#include "native_file.h"
#include "output_file.h"
#include "progress_reporter.h"
#include "tree_walker.h"
#include "write_behind.h"
#include "written_records.h"

namespace quarrow {
namespace {

// File data moves in chunks of this size: one stream read of 512 raw sectors
// and one write. Owned by one extraction, so extractions may run side by side.
constexpr std::uint32_t kCopyChunk = 1024 * 1024;

WriteBehind::Sink WritesInto(OutputFile& output) {
    return [&output](const unsigned char* data, std::size_t size) { return output.Write(data, size); };
}

// Every write handed over has ended when this goes, before the file written to.
class WritesEnded {
public:
    explicit WritesEnded(WriteBehind& writes) : m_writes(writes) {}
    ~WritesEnded() { m_writes.Finish(); }
    WritesEnded(const WritesEnded&) = delete;
    WritesEnded& operator=(const WritesEnded&) = delete;

private:
    WriteBehind& m_writes;
};

class Extraction {
public:
    Extraction(FileReader& reader, const ExtractOptions& options)
        : m_reader(reader), m_options(options), m_progress(options), m_writes(kCopyChunk) {}

    ExtractResult Run(const PathFilter& filter) {
        if (m_progress.Enabled()) {
            const ExtractResult scan = WalkWrittenFiles(
                m_reader, filter, [this] { return m_progress.StopRequested(); },
                [this](const TreeEntry& entry) {
                    m_progress.AddToTotal(entry.WrittenSize());
                    return true;
                });
            if (NoVolumeToWalk(scan) || scan == ExtractStopped) return scan;
        }

        m_reader.TakeSectorChecks(); // what earlier walks read is read again below
        unsigned char descriptor[kLogicalSectorSize] = {};
        const bool whole = ReadVolumeDescriptor(m_reader, descriptor);
        const SectorChecks descriptorChecks = m_reader.TakeSectorChecks();
        Report({}, descriptorChecks, FindingsOf::Descriptor);
        if (!whole) return ExtractDescriptorCut;
        // Where the root lies and how long it is may both be wrong: no file
        // of such a walk can be trusted.
        if (descriptorChecks.damaged != 0) return ExtractSectorDamaged;
        // The walk notes its own problems beside the visitor's, in the order met.
        const ExtractResult walk = WalkVolume(
            m_reader, DecodePrimaryVolume(descriptor), [&](const TreeEntry& entry) { return Visit(filter, entry); },
            m_failures, [&](const TreeEntry& entry) {
                if (entry.notAFile && m_options.notAFile && filter(entry.path)) m_options.notAFile(ListedPath(entry));
            });
        if (walk == ExtractStopped) return walk;
        NoteDirectoryChecks();
        m_failures.Note(walk);
        m_progress.Finish();
        return m_failures.Result();
    }

    // Writes the extents one after another as one file, which appears only
    // once every byte is in it.
    // shownPath names the file to the sector findings.
    ExtractResult CopyFile(const std::vector<FileExtent>& extents, const std::string& outputPath,
                           const std::string& shownPath) {
        if (!InReach(extents)) return ExtractImageTruncated;
        std::uint32_t largest = 0;
        for (const FileExtent& extent : extents) largest = std::max(largest, extent.size);
        NoteDirectoryChecks();
        if (m_progress.KeepEqualFiles()) {
            // Grown to what the files need, so an extraction of small files
            // never clears a whole chunk.
            const std::uint32_t bufferSize = std::min(largest, kCopyChunk);
            if (m_buffer.size() < bufferSize) m_buffer.resize(bufferSize);
            const Kept kept = KeepIfEqual(extents, outputPath, shownPath);
            if (kept == Kept::Stopped) return ExtractStopped;
            if (kept == Kept::Equal) {
                m_progress.Placed(shownPath, false);
                return ExtractOk;
            }
        }
        OutputFile output;
        if (!output.Open(outputPath)) return WriteFailed(outputPath, output);
        std::uint64_t size = 0;
        for (const FileExtent& extent : extents) size += extent.size;
        output.Reserve(size);
        // The next chunk is read and checked while this one is written.
        m_writes.Begin(WritesInto(output));
        const WritesEnded writesEnded(m_writes);

        for (const FileExtent& extent : extents) {
            const ExtractResult copied = CopyExtent(extent);
            if (copied != ExtractOk) {
                m_writes.Finish();
                m_reader.TakeSectorChecks();
                // The image holds the file, but its bytes could not be had.
                if (copied == ExtractReadFailed) Refuse(shownPath, "its data could not be read from the image");
                return copied == ExtractWriteFailed ? WriteFailed(outputPath, output) : copied;
            }
        }
        if (!m_writes.Finish()) {
            m_reader.TakeSectorChecks();
            return WriteFailed(outputPath, output);
        }
        // A file with a sector beyond mending is not put in place.
        const SectorChecks checks = m_reader.TakeSectorChecks();
        if (checks.damaged != 0) {
            Report(shownPath, checks);
            return ExtractSectorDamaged;
        }
        if (!output.Commit()) return IsFolder(outputPath) ? ExtractFolderInTheWay : WriteFailed(outputPath, output);
        Report(shownPath, checks);
        m_progress.Placed(shownPath, true);
        return ExtractOk;
    }

    // Inflates a file stored compressed into outputPath, a block at a time;
    // the file appears only once it inflated whole and exactly.
    ExtractResult InflateFile(const TreeEntry& entry, const std::string& outputPath) {
        if (!InReach(entry.extents)) return ExtractImageTruncated;
        NoteDirectoryChecks();
        OutputFile output;
        if (!output.Open(outputPath)) return WriteFailed(outputPath, output);
        ExtractResult sinkFailure = ExtractOk;
        const StoredReader read = [&](std::uint32_t offset, std::uint32_t count, unsigned char* out) {
            return ReadExtents(entry.extents, offset, count, out);
        };
        const InflatedSink sink = [&](const unsigned char* data, std::uint32_t size) {
            if (m_progress.StopRequested()) {
                sinkFailure = ExtractStopped;
                return false;
            }
            if (!output.Write(data, size)) {
                sinkFailure = WriteFailed(outputPath, output);
                return false;
            }
            m_progress.Advance(size);
            return true;
        };
        const ZisofsResult inflated = InflateZisofs(*entry.zisofs, entry.size, read, sink);
        const SectorChecks checks = m_reader.TakeSectorChecks();
        if (inflated == ZisofsResult::SinkFailed) return sinkFailure;
        // A sector beyond mending explains whatever else went wrong.
        if (checks.damaged != 0) {
            Report(entry.relativePath, checks);
            return ExtractSectorDamaged;
        }
        if (inflated == ZisofsResult::Truncated) return ExtractImageTruncated;
        if (inflated != ZisofsResult::Ok) {
            Refuse(entry.relativePath, ZisofsResultText(inflated));
            return ExtractCompressedFileBad;
        }
        if (!output.Commit()) return IsFolder(outputPath) ? ExtractFolderInTheWay : WriteFailed(outputPath, output);
        Report(entry.relativePath, checks);
        return ExtractOk;
    }

private:
    enum class Kept { Equal, Differs, Stopped };

    // Reads the file's data beside the file at outputPath: Equal only when
    // every byte matches and no sector of it is beyond mending.
    Kept KeepIfEqual(const std::vector<FileExtent>& extents, const std::string& outputPath,
                     const std::string& shownPath) {
        std::uint64_t size = 0;
        for (const FileExtent& extent : extents) size += extent.size;
        FileComparison existing;
        if (!existing.Open(outputPath, size)) return Kept::Differs;
        std::uint64_t read = 0;
        bool equal = true;
        for (FileExtent extent : extents) {
            while (equal && extent.size > 0) {
                if (m_progress.StopRequested()) {
                    m_reader.TakeSectorChecks();
                    return Kept::Stopped;
                }
                const std::uint32_t chunk = std::min(extent.size, kCopyChunk);
                const std::uint32_t got = m_reader.Read(extent.offset, chunk, m_buffer.data());
                read += got;
                m_progress.Advance(got);
                equal = got == chunk && existing.Matches(m_buffer.data(), got);
                extent.offset += chunk;
                extent.size -= chunk;
            }
        }
        const SectorChecks checks = m_reader.TakeSectorChecks();
        if (equal && checks.damaged == 0 && existing.Equal()) {
            Report(shownPath, checks);
            return Kept::Equal;
        }
        // Read again as it is written: the bar counts both readings.
        m_progress.AddToTotal(read);
        return Kept::Differs;
    }

    ExtractResult WriteFailed(const std::string& path, const OutputFile& output) const {
        if (m_options.outputFailed) m_options.outputFailed({path, false, output.Error()});
        return ExtractWriteFailed;
    }

    // Data reaching past the 4 GiB logical space cannot be in the image.
    static bool InReach(const std::vector<FileExtent>& extents) {
        return std::all_of(extents.begin(), extents.end(), [](const FileExtent& extent) {
            return std::uint64_t{extent.offset} + extent.size <= std::uint64_t{UINT32_MAX} + 1;
        });
    }

    // Reads count bytes from offset into the extents taken as one run of
    // data; returns how many the image held.
    std::uint32_t ReadExtents(const std::vector<FileExtent>& extents, std::uint32_t offset, std::uint32_t count,
                              unsigned char* out) {
        std::uint32_t done = 0;
        for (const FileExtent& extent : extents) {
            if (done == count) break;
            if (offset >= extent.size) {
                offset -= extent.size;
                continue;
            }
            const std::uint32_t wanted = std::min(extent.size - offset, count - done);
            const std::uint32_t got = m_reader.Read(extent.offset + offset, wanted, out + done);
            done += got;
            if (got < wanted) break;
            offset = 0;
        }
        return done;
    }

    void Refuse(const std::string& path, const std::string& why) const {
        if (m_options.refusedFiles) m_options.refusedFiles(path, why);
    }

    void Report(const std::string& path, const SectorChecks& checks, FindingsOf of = FindingsOf::File) const {
        if ((checks.mended != 0 || checks.damaged != 0) && m_options.sectorFindings) {
            m_options.sectorFindings({path, checks, of});
        }
    }

    // The directory records read since the last file: mended ones were
    // walked as mended; a damaged one fails the extraction, as the walk may
    // have missed or misread what it lists.
    void NoteDirectoryChecks() {
        const SectorChecks checks = m_reader.TakeSectorChecks();
        if (checks.damaged != 0) m_failures.Note(ExtractSectorDamaged);
        Report({}, checks, FindingsOf::Directories);
    }

    WalkStep Visit(const PathFilter& filter, const TreeEntry& entry) {
        if (m_progress.StopRequested()) return WalkStep::Stop;
        switch (ChooseRecord(entry, filter)) {
        case RecordChoice::Unwanted: return WalkStep::Skip;
        case RecordChoice::Damaged: {
            // Its name, place and size may all be wrong: nothing is written
            // under it, and no file already in place is replaced.
            NoteDirectoryChecks();
            SectorChecks refused;
            refused.damaged = 1;
            refused.firstFault = SectorFault::Codes;
            Report(entry.relativePath, refused, FindingsOf::Listing);
            m_failures.Note(ExtractSectorDamaged);
            return WalkStep::Skip;
        }
        case RecordChoice::Faulty:
            if (entry.problem == ExtractCompressedFileBad) Refuse(entry.relativePath, "its ZF entry is not zisofs");
            return WalkStep::Take; // the walk reports why it cannot
        case RecordChoice::Written: break;
        }
        const std::string target = JoinPath(m_options.destination, entry.relativePath);

        if (entry.isDirectory) {
            std::error_code error;
            if (MakeFolder(target, error) != FolderStatus::Failed) return WalkStep::Take;
            if (m_options.outputFailed) m_options.outputFailed({target, true, error});
            m_failures.Note(ExtractFolderFailed);
            return WalkStep::Skip; // nothing below it could be written
        }

        m_progress.StartFile(entry.relativePath);
        const ExtractResult copied =
            entry.zisofs ? InflateFile(entry, target) : CopyFile(entry.extents, target, entry.relativePath);
        if (copied == ExtractStopped) return WalkStep::Stop;
        m_failures.Note(copied);
        return WalkStep::Take;
    }

    ExtractResult CopyExtent(FileExtent extent) {
        while (extent.size > 0) {
            if (m_progress.StopRequested()) return ExtractStopped;
            const std::uint32_t chunk = std::min(extent.size, kCopyChunk);
            unsigned char* const block = m_writes.Block();
            const std::uint32_t got = m_reader.Read(extent.offset, chunk, block);
            if (got > 0 && !m_writes.Write(got)) return ExtractWriteFailed;
            m_progress.Advance(got);
            if (got < chunk) return m_reader.ReadFailed() ? ExtractReadFailed : ExtractImageTruncated;
            extent.offset += chunk;
            extent.size -= chunk;
        }
        return ExtractOk;
    }

    FileReader& m_reader;
    const ExtractOptions& m_options;
    IoBuffer m_buffer; // what KeepIfEqual compares
    FirstFailure m_failures;
    ProgressReporter m_progress;
    WriteBehind m_writes;
};

} // namespace

const char* ExtractResultMessage(ExtractResult result) {
    switch (result) {
    case ExtractOk: return "the files were extracted";
    case ExtractCannotOpen: return "the image file cannot be opened";
    case ExtractNotPrimaryVolume: return "the image holds no ISO 9660 primary volume descriptor";
    case ExtractBadIdentifier: return "the image's volume descriptor is not ISO 9660 (no CD001)";
    case ExtractDescriptorCut: return "the image ends before its volume descriptor (is it incomplete?)";
    case ExtractFolderFailed: return "a folder could not be created";
    case ExtractWriteFailed: return "a file could not be written (is the disk full?)";
    case ExtractImageTruncated: return "the image ends before the data it lists (is it incomplete?)";
    case ExtractBadDirectory: return "a directory in the image is damaged";
    case ExtractStopped: return "the import was stopped";
    case ExtractReadFailed: return "a file or folder could not be read from the source";
    case ExtractNoRoom: return "the destination has too little free space";
    case ExtractNothingToImport: return "the source holds no files in DATA or FMV";
    case ExtractDestinationInSource: return "the destination is the source folder or lies inside it";
    case ExtractSectorDamaged: return "a sector of the image is damaged beyond what its error codes can mend";
    case ExtractFolderInTheWay: return "a folder stands where a file is to be written";
    case ExtractPackedDamaged:
        return "the ECM image is damaged: its unpacked bytes do not match the checksum at its end; nothing was "
               "written";
    case ExtractCompressedFileBad:
        return "a file the image stores compressed (zisofs) cannot be inflated; it was not written";
    case ExtractDestinationLink:
        return "DATA or FMV in the destination is a link to another folder; nothing was written (remove the link "
               "first)";
    }
    return "unknown failure";
}

ExtractResult ExtractImage(const std::string& imagePath, PathFilter filter, const ExtractOptions& options) {
    const std::unique_ptr<FileReader> reader = OpenImageReader(
        imagePath, options.checkSectors ? SectorReading::Checked : SectorReading::AsTheyAre);
    if (!reader) return ExtractCannotOpen;
    return ExtractTree(*reader, std::move(filter), options);
}

ExtractResult ExtractTree(FileReader& reader, PathFilter filter, const ExtractOptions& options) {
    return Extraction(reader, options).Run(filter);
}

ExtractResult ExtractFile(FileReader& reader, std::uint32_t offset, std::uint32_t size,
                          const std::string& outputPath) {
    const ExtractOptions defaults;
    return Extraction(reader, defaults).CopyFile({{offset, size}}, outputPath, outputPath);
}

} // namespace quarrow
