/*
 * Copies folder trees below a destination, and lists the files of such trees without copying. Copy
 * starts a walk that calls Visit for each entry; Visit makes a folder or has one file compared, if
 * equal files are to be kept, and written. A file's failure is noted in m_failures and the walk
 * goes on, while a stop request or a top folder that cannot be made ends it. One m_buffer, sized
 * on first use, serves the comparing and the writing of every file.
 */
#include "copy_folder.h"

#include <optional>

#include "file_comparison.h"
#include "kernel_copy.h"
#include "native_file.h"
#include "output_file.h"

namespace quarrow {
namespace {

constexpr std::size_t kCopyChunk = 1024 * 1024;

// Puts the file in place; a folder of its name cannot be replaced.
} // namespace

// Whether a folder holds the name is asked only once the commit has failed. That case has its own
// result and does not go through m_failed.
ExtractResult FolderCopy::Commit(OutputFile& output, const std::string& target) const {
    if (output.Commit()) return ExtractOk;
    return IsFolder(target) ? ExtractFolderInTheWay : WriteFailed(target, output.Error());
}

ExtractResult FolderCopy::WriteFailed(const std::string& target, const std::error_code& error) const {
    if (m_failed) m_failed({target, false, error});
    return ExtractWriteFailed;
}

// Any status but Failed counts as success. The true in the report marks a folder, where
// WriteFailed passes false for a file.
bool FolderCopy::MakeOrReport(const std::string& target) const {
    std::error_code error;
    if (MakeFolder(target, error) != FolderStatus::Failed) return true;
    if (m_failed) m_failed({target, true, error});
    return false;
}

// skipped is copied into m_skipped and then moved into m_walk. Members are initialised in the
// order of their declaration, so m_skipped has to be declared before m_walk.
FolderCopy::FolderCopy(std::string destination, ProgressReporter& progress, FolderWalk::SkipReport skipped,
                       InputOpener open, std::function<void(const OutputFailure&)> failed)
    : m_destination(std::move(destination)),
      m_failed(std::move(failed)),
      m_progress(progress),
      m_skipped(skipped),
      m_open(std::move(open)),
      m_walk([this](const FolderEntry& entry) { return Visit(entry); }, std::move(skipped), m_failures) {}

// ExtractOk means that the walk ran to its end, not that every file was copied: those failures are
// in m_failures only. An empty folder path stands for a folder without a source, so just the
// destination folder is made.
ExtractResult FolderCopy::Copy(const std::string& folder, const std::string& name, const std::string& shownName) {
    m_topFolderFailed = false;
    if (folder.empty()) {
        if (MakeOrReport(JoinPath(m_destination, name))) return ExtractOk;
        m_failures.Note(ExtractFolderFailed);
        return ExtractFolderFailed;
    }
    // Visit ends the walk for two reasons, and m_topFolderFailed tells them apart. It is cleared
    // at the start of each Copy, or an earlier tree's failure would make a later stop look like
    // one.
    if (!m_walk.Walk(folder, name, shownName)) return m_topFolderFailed ? ExtractFolderFailed : ExtractStopped;
    return ExtractOk;
}

bool FolderCopy::Visit(const FolderEntry& entry) {
    if (m_progress.StopRequested()) return false;
    const std::string target = JoinPath(m_destination, entry.relativePath);
    if (entry.isFolder) {
        if (!MakeOrReport(target)) {
            m_failures.Note(ExtractFolderFailed);
            // Nothing of this tree can be written: the walk ends here.
            if (entry.relativePath.find(kPathSeparator) == std::string::npos) {
                m_topFolderFailed = true;
                return false;
            }
            // Below a sub-folder the walk goes on, so that it meets what the
            // plan met; each file there then fails on its own.
        }
        return true;
    }
    const ExtractResult copied = CopyOneFile(entry, target);
    // A stop returns before Note, so it is not recorded as a failure of this file.
    if (copied == ExtractStopped) return false;
    m_failures.Note(copied);
    return true;
}

ExtractResult FolderCopy::CopyOneFile(const FolderEntry& entry, const std::string& target) {
    m_progress.StartFile(entry.relativePath);
    InputOpen opened = InputOpen::Failed;
    std::unique_ptr<InputFile> input = m_open(entry.inputPath, opened);
    // Listed as a file, but something else when opened (under Wine a
    // host's link or device can list as a file): passed over like one.
    if (opened == InputOpen::NotAFile) {
        if (m_skipped) m_skipped({entry.shownPath, SkipReason::NotAFile});
        return ExtractOk;
    }
    if (!input) return ExtractReadFailed;
    // No value from KeepIfEqual means that the file still has to be written, from an input that
    // stands at its start.
    if (m_progress.KeepEqualFiles()) {
        if (const std::optional<ExtractResult> kept = KeepIfEqual(input, entry, target)) return *kept;
    }
    return WriteOneFile(*input, entry, target);
}

// Returns a result when the file is settled (equal, stopped or unreadable) and nothing when it
// must be written. input is taken by reference because the comparison uses it up and a fresh one
// has to replace it.
std::optional<ExtractResult> FolderCopy::KeepIfEqual(std::unique_ptr<InputFile>& input, const FolderEntry& entry,
                                                     const std::string& target) {
    FileComparison existing;
    // Nothing has been read yet, so the caller can go on with the same input.
    if (!existing.Open(target, entry.size)) return std::nullopt;
    if (m_buffer.empty()) m_buffer.resize(kCopyChunk);
    std::uint64_t read = 0;
    for (;;) {
        if (m_progress.StopRequested()) return ExtractStopped;
        const std::int64_t got = input->Read(m_buffer.data(), m_buffer.size());
        if (got < 0) return ExtractReadFailed;
        if (got == 0) break;
        read += static_cast<std::uint64_t>(got);
        m_progress.Advance(static_cast<std::uint64_t>(got));
        if (!existing.Matches(m_buffer.data(), static_cast<std::size_t>(got))) break;
    }
    // The loop ends at the first difference or at the end of the input; Equal decides which it
    // was, so an existing file that goes on past the input is left to it as well.
    if (existing.Equal()) {
        m_progress.Placed(entry.relativePath, false);
        return ExtractOk;
    }
    // Read again from its start as it is written: the bar counts both readings.
    m_progress.AddToTotal(read);
    InputOpen opened = InputOpen::Failed;
    input = m_open(entry.inputPath, opened);
    if (!input) return ExtractReadFailed;
    return std::nullopt;
}

// Tries the kernel's copy when the input has a descriptor, else reads and writes by chunks. Placed
// is called only after a successful Commit; a stop or a failed read or write returns before Commit
// is reached.
ExtractResult FolderCopy::WriteOneFile(InputFile& input, const FolderEntry& entry, const std::string& target) {
    OutputFile output;
    if (!output.Open(target)) return WriteFailed(target, output.Error());
    output.Reserve(entry.size);
    if (input.Descriptor() >= 0) {
        const int outputDescriptor = output.Descriptor();
        if (outputDescriptor < 0) return WriteFailed(target, std::make_error_code(std::errc::io_error));
        const KernelCopy copied = CopyInKernel(
            input.Descriptor(), outputDescriptor, entry.size, kCopyChunk, [this] { return m_progress.StopRequested(); },
            [this](std::uint64_t bytes) { m_progress.Advance(bytes); });
        switch (copied) {
        case KernelCopy::Done: {
            const ExtractResult committed = Commit(output, target);
            if (committed == ExtractOk) m_progress.Placed(entry.relativePath, true);
            return committed;
        }
        case KernelCopy::Stopped: return ExtractStopped;
        case KernelCopy::ReadFailed: return ExtractReadFailed;
        case KernelCopy::WriteFailed: return WriteFailed(target, std::make_error_code(std::errc::io_error));
        case KernelCopy::NotPossible: break; // nothing copied: through memory below
        }
    }
    if (m_buffer.empty()) m_buffer.resize(kCopyChunk);
    // Runs until a read gives 0 bytes, not until entry.size is reached, so a file that changed
    // size since it was listed is copied as it now reads. A stop is noticed between chunks.
    for (;;) {
        if (m_progress.StopRequested()) return ExtractStopped;
        const std::int64_t got = input.Read(m_buffer.data(), m_buffer.size());
        if (got < 0) return ExtractReadFailed;
        if (got == 0) break;
        if (!output.Write(m_buffer.data(), static_cast<std::size_t>(got))) return WriteFailed(target, output.Error());
        m_progress.Advance(static_cast<std::uint64_t>(got));
    }
    const ExtractResult committed = Commit(output, target);
    if (committed == ExtractOk) m_progress.Placed(entry.relativePath, true);
    return committed;
}

// The visitor passes files on, drops folders and always returns true, so it never ends the walk
// itself.
FolderListing::FolderListing(FileVisitor file)
    : m_file(std::move(file)),
      m_walk(
          [this](const FolderEntry& entry) {
              if (!entry.isFolder) m_file(entry);
              return true;
          },
          {}, m_failures) {}

// An empty folder path has no files to list, in line with Copy, which only makes a folder for it.
void FolderListing::Add(const std::string& folder, const std::string& name, const std::string& shownName) {
    if (!folder.empty()) m_walk.Walk(folder, name, shownName);
}

} // namespace quarrow
