#include "image_verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "chd_image.h"
#include "data_track.h"
#include "ecm_image.h"
#include "io_buffer.h"
#include "file_closer.h"
#include "native_file.h"
#include "sector_context.h"
#include "tree_walker.h"

namespace quarrow {
namespace {

// Raw sectors fetched by one read: one system call per 1.2 MB, as the
// extraction's reader does.
constexpr std::uint32_t kSectorsPerBlock = 512;
constexpr std::uint32_t kDescriptorSector = 16;

// Reads the primary volume descriptor and, with a sound one, the size of
// the volume and the owners of its sectors. The sectors are read checked,
// so a repairable descriptor or directory record is read as it was written.
// Leaves both unknown otherwise (damaged, or not ISO 9660).
void ReadVolume(const DataTrack& track, const PathFilter& imports, VerifyResult& result) {
    const std::unique_ptr<FileReader> reader = OpenTrackReader(track, SectorReading::Checked);
    if (!reader) return;
    unsigned char descriptor[kLogicalSectorSize];
    if (!ReadVolumeDescriptor(*reader, descriptor) || reader->TakeSectorChecks().damaged != 0) {
        return;
    }
    const PrimaryVolume volume = DecodePrimaryVolume(descriptor);
    // A volume that ends before its own descriptor is no volume.
    if (!volume.isPrimary || !volume.hasIdentifier || volume.volumeSpaceSize <= kDescriptorSector) return;
    result.volumeSectors = volume.volumeSpaceSize;
    result.owners = FindSectorOwners(*reader, volume, imports, result.walkResult);
    result.ownersKnown = true;
}

// Counts verdicts and gathers the runs of sectors that are not intact,
// split where their owners change.
class Tally {
public:
    explicit Tally(VerifyResult& result) : m_result(result) {}

    void Add(std::uint64_t sector, SectorVerdict verdict) {
        Count(verdict.kind, 1);
        if (verdict.kind == SectorKind::Intact) {
            if (m_open) Close();
            return;
        }
        if (m_open && verdict == m_verdict && m_first + m_count == sector) {
            ++m_count;
            return;
        }
        if (m_open) Close();
        m_open = true;
        m_first = sector;
        m_count = 1;
        m_verdict = verdict;
    }

    void AddRun(std::uint64_t first, std::uint64_t count, SectorVerdict verdict) {
        if (m_open) Close();
        Count(verdict.kind, count);
        m_open = true;
        m_first = first;
        m_count = count;
        m_verdict = verdict;
        Close();
    }

    void Finish() {
        if (m_open) Close();
    }

private:
    void Count(SectorKind kind, std::uint64_t count) {
        SectorCounts& counts = m_result.counts;
        switch (kind) {
        case SectorKind::Intact: counts.intact += count; break;
        case SectorKind::Repairable: counts.repairable += count; break;
        case SectorKind::Damaged: counts.damaged += count; break;
        case SectorKind::Unprotected: counts.unprotected += count; break;
        }
    }

    void Close() {
        m_open = false;
        const std::uint64_t end = m_first + m_count;
        for (std::uint64_t at = m_first; at < end;) {
            std::size_t span = 0;
            std::uint64_t next = end;
            if (m_result.ownersKnown) {
                span = m_result.owners.SpanAt(at);
                next = std::min(end, m_result.owners.SpanEnd(span));
            }
            if (m_result.findings.size() < kMaxFindings) {
                m_result.findings.push_back({at, next - at, m_verdict, span});
            } else {
                ++m_result.findingsLeftOut;
            }
            at = next;
        }
    }

    VerifyResult& m_result;
    bool m_open = false;
    std::uint64_t m_first = 0;
    std::uint64_t m_count = 0;
    SectorVerdict m_verdict;
};

// Sectors [first, end).
struct SectorRange {
    std::uint64_t first;
    std::uint64_t end;
};

// The sectors to judge, in order: the whole volume, and behind it whatever
// a record places there. Without a volume, the whole file and sector 16.
std::vector<SectorRange> SectorsToJudge(const VerifyResult& result) {
    if (!result.volumeSectors) return {{0, std::max<std::uint64_t>(result.imageSectors, kDescriptorSector + 1)}};
    const std::uint64_t volumeEnd = *result.volumeSectors;
    std::vector<SectorRange> ranges = {{0, volumeEnd}};
    const std::vector<OwnerSpan>& spans = result.owners.Spans();
    for (std::size_t i = result.owners.SpanAt(volumeEnd); i < spans.size(); ++i) {
        if (spans[i].ownerCount == 0) continue;
        const SectorRange range{std::max(spans[i].first, volumeEnd), result.owners.SpanEnd(i)};
        if (ranges.back().end == range.first) {
            ranges.back().end = range.end;
        } else {
            ranges.push_back(range);
        }
    }
    return ranges;
}

// Sectors of the file behind the volume that no range judged.
std::uint64_t UnjudgedAfterVolume(const VerifyResult& result, const std::vector<SectorRange>& ranges) {
    if (!result.volumeSectors || result.imageSectors <= *result.volumeSectors) return 0;
    std::uint64_t count = result.imageSectors - *result.volumeSectors;
    for (const SectorRange& range : ranges) {
        const std::uint64_t first = std::max<std::uint64_t>(range.first, *result.volumeSectors);
        const std::uint64_t end = std::min(range.end, result.imageSectors);
        if (first < end) count -= end - first;
    }
    return count;
}

// Whether a span's sectors hold what an import takes (records beyond the
// listed ones included: they may).
bool ImportTakes(const VerifyResult& result, const OwnerSpan& span) {
    if (span.ownerCount > span.owners.size()) return true;
    return std::any_of(span.owners.begin(), span.owners.end(),
                       [&](std::uint32_t owner) { return result.owners.Owners()[owner].imported; });
}

void Append(std::vector<SectorRange>& ranges, SectorRange range) {
    if (!ranges.empty() && ranges.back().end == range.first) {
        ranges.back().end = range.end;
    } else {
        ranges.push_back(range);
    }
}

// Leaves out what lies behind a data track whose length a descriptor gives:
// a later track holds it, whose sectors this track's layout does not
// describe. Counts those sectors and notes the files and folders there.
// Sectors an import takes stay in, to be judged missing: the import reads
// the data track alone, so a file of its there is lost (a track cut short).
std::vector<SectorRange> WithinTrack(const std::vector<SectorRange>& ranges, VerifyResult& result) {
    const std::uint64_t end = result.trackSectors;
    if (end == 0) return ranges;
    std::vector<SectorRange> kept;
    for (const SectorRange& range : ranges) {
        if (range.first < end) Append(kept, {range.first, std::min(range.end, end)});
        for (std::uint64_t at = std::max(range.first, end); at < range.end;) {
            std::uint64_t next = range.end;
            if (result.ownersKnown) {
                const std::size_t index = result.owners.SpanAt(at);
                const OwnerSpan& span = result.owners.Spans()[index];
                next = std::min(range.end, result.owners.SpanEnd(index));
                if (ImportTakes(result, span)) {
                    Append(kept, {at, next});
                    at = next;
                    continue;
                }
                for (const std::uint32_t owner : span.owners) {
                    const OwnerKind kind = result.owners.Owners()[owner].kind;
                    if ((kind == OwnerKind::File || kind == OwnerKind::Folder) &&
                        std::find(result.ownersOutsideTrack.begin(), result.ownersOutsideTrack.end(), owner) ==
                            result.ownersOutsideTrack.end()) {
                        result.ownersOutsideTrack.push_back(owner);
                    }
                }
            }
            result.outsideTrack += next - at;
            at = next;
        }
    }
    return kept;
}

// Reads the sectors of the ranges once, in blocks, and judges each. The
// file may end inside them: a final partial sector is incomplete, and the
// sectors the file lacks are missing.
// A file read through its own position, so that ferror tells a failed read.
class StdioSource final : public ByteSource {
public:
    StdioSource(std::FILE* file, std::uint64_t size) : m_file(file), m_size(size) {}
    std::size_t ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override {
        return SeekFile(m_file, position) ? std::fread(out, 1, count, m_file) : 0;
    }
    std::uint64_t Size() const override { return m_size; }

private:
    std::FILE* m_file;
    std::uint64_t m_size;
};

// file: where bytes reads a file, to tell a failed read from its end.
VerifyStatus JudgeSectors(ByteSource& bytes, std::FILE* file, const DataTrack& track,
                          const std::vector<SectorRange>& ranges, const VerifyOptions& options, VerifyResult& result) {
    std::uint64_t total = 0;
    std::uint64_t longest = 0;
    for (const SectorRange& range : ranges) {
        if (range.first >= result.imageSectors) continue;
        total += std::min(range.end, result.imageSectors) - range.first;
        longest = std::max(longest, std::min(range.end, result.imageSectors) - range.first);
    }
    const std::uint32_t stride = track.layout.sectorSize;
    // A sector with subchannel is whole without it.
    const std::size_t needed = std::min(stride, kRawSectorSize);
    // No larger than the longest range needs: a small image is read at once.
    IoBuffer block(static_cast<std::size_t>(std::min<std::uint64_t>(longest, kSectorsPerBlock)) * stride);
    unsigned char scratch[kRawSectorSize];
    Tally tally(result);
    ProgressPacer pacer(options.progress);
    Progress progress{0, total, ProgressUnit::Sectors, {}};
    if (file != nullptr) std::clearerr(file);
    // The same image-level facts as the checked reader of an import finds.
    const SectorContext context = ImageSectorContext(bytes, result.mode, track.start, stride, track.firstAddress);
    std::uint64_t done = 0;

    for (const SectorRange& range : ranges) {
        const std::uint64_t present = std::min(range.end, std::max(range.first, result.imageSectors));
        std::uint64_t sector = range.first;
        while (sector < present) {
            if (options.stopRequested && options.stopRequested()) return VerifyStatus::Stopped;
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(kSectorsPerBlock, present - sector)) * stride;
            const std::size_t got = bytes.ReadAt(track.start + sector * stride, wanted, block.data());
            std::size_t whole = got / stride;
            if (got % stride >= needed) ++whole;
            for (std::size_t i = 0; i < whole; ++i) {
                const auto index = static_cast<std::uint32_t>(sector + i);
                const std::uint32_t onDisc = context.firstAddress + index;
                unsigned char* const raw = WholeSector(block.data() + i * stride, stride, onDisc, result.mode, scratch);
                tally.Add(index, CheckSector(raw, onDisc, result.mode, context));
            }
            sector += whole;
            done += whole;
            if (got < wanted) {
                if (file != nullptr && std::ferror(file) != 0) return VerifyStatus::ReadFailed;
                if (got % stride != 0 && got % stride < needed) {
                    tally.Add(sector++, {SectorKind::Damaged, SectorFault::Incomplete});
                    ++done;
                }
                // The file ended here, earlier than its size said when opened.
                result.imageSectors = sector;
                break;
            }
            progress.done = done;
            pacer.Report(progress, false);
        }
        if (sector < range.end) tally.AddRun(sector, range.end - sector, {SectorKind::Damaged, SectorFault::Missing});
    }
    tally.Finish();
    progress.done = done;
    pacer.Report(progress, true);
    return VerifyStatus::Done;
}

} // namespace

VerifyResult VerifyImage(const std::string& imagePath, const VerifyOptions& options) {
    VerifyResult result;
    const DataTrackSearch search = FindDataTrack(imagePath);
    if (!search.track) {
        result.status = VerifyStatus::CannotOpen;
        result.error = search.error;
        return result;
    }
    const DataTrack& track = *search.track;
    result.notes = track.notes;
    result.kind = track.kind;
    result.recognised = track.recognised;
    std::error_code error;
    const std::uint64_t fileSize = std::filesystem::file_size(NativePath(track.path), error);
    const OwnedFile file(error ? nullptr : OpenTrackFile(track));
    if (!file) {
        result.status = VerifyStatus::CannotOpen;
        return result;
    }
    result.layout = track.layout;
    // ECM dropped the codes; the ones rebuilt on reading prove nothing.
    result.ecmPacked = track.ecmPacked;
    if (HasSectorCodes(result.layout)) result.mode = SectorModeOf(result.layout);
    result.chdPacked = track.chdPacked && !ChdSectorsJudgedByCodes(track);
    result.chdHunkCrcs = track.chdHunkCrcs;
    if (result.chdPacked) {
        // Its codes, where it has them, were rebuilt where chdman took them
        // out: the hunks' CRCs and the SHA-1 are what tell damage.
        if (CheckChdFile(track.path, options.stopRequested, result.chdDamage) == ChdCheck::Stopped) {
            result.status = VerifyStatus::Stopped;
        }
        return result;
    }
    if (track.ecmPacked) {
        // The one check left: the stream's checksum over every unpacked byte.
        if (CheckEcmFile(track.path, options.stopRequested, result.ecmDamage) == EcmStream::Checksum::Stopped) {
            result.status = VerifyStatus::Stopped;
        }
        return result;
    }
    // An uncompressed CHD keeps its sectors' codes as they were: they are
    // judged in its unpacked frames as a raw file's are.
    std::string unopened;
    const std::unique_ptr<ByteSource> unpacked = track.chdPacked ? OpenTrackBytes(track, unopened) : nullptr;
    if (track.chdPacked && !unpacked) {
        result.status = VerifyStatus::CannotOpen;
        result.error = unopened;
        return result;
    }
    StdioSource inFile(file.get(), fileSize);
    ByteSource& bytes = unpacked ? *unpacked : static_cast<ByteSource&>(inFile);
    const std::uint64_t stored = unpacked ? (unpacked->Size() > track.start ? unpacked->Size() - track.start : 0)
                                          : (fileSize > track.start ? fileSize - track.start : 0);
    result.imageSectors = (stored + track.layout.sectorSize - 1) / track.layout.sectorSize;
    if (track.sectors != 0) result.imageSectors = std::min(result.imageSectors, track.sectors);
    if (!HasSectorCodes(result.layout)) return result; // a plain image carries no codes: nothing more to read
    result.sectorCodes = true;
    result.mode = SectorModeOf(result.layout);
    result.trackSectors = track.sectors;
    result.trackNumber = track.number;

    ReadVolume(track, options.imports, result);
    const std::vector<SectorRange> ranges = WithinTrack(SectorsToJudge(result), result);
    result.status = JudgeSectors(bytes, unpacked ? nullptr : file.get(), track, ranges, options, result);
    result.afterVolume = UnjudgedAfterVolume(result, ranges);
    return result;
}

bool VerifiedSound(const VerifyResult& result) {
    if (result.sectorCodes && !result.volumeSectors) return false;
    if (!result.ecmDamage.empty() || !result.chdDamage.empty()) return false;
    return result.counts.repairable + result.counts.damaged == 0;
}

} // namespace quarrow
