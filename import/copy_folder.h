#pragma once
// Copying folder trees from a disc (or a copy of one) through the file
// system: regular files and real folders only, under the image import's
// name rules, each file in place only once it is complete.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "first_failure.h"
#include "folder_reading.h"
#include "folder_walk.h"
#include "io_buffer.h"
#include "iso_extract.h"
#include "output_file.h"
#include "progress_reporter.h"

namespace quarrow {

// Copies folder trees into one destination folder. Every file that can be
// copied is copied; Result() is the first failure met, or ExtractOk.
class FolderCopy {
public:
    FolderCopy(std::string destination, ProgressReporter& progress, FolderWalk::SkipReport skipped = {},
               InputOpener open = OpenInputFile, std::function<void(const OutputFailure&)> failed = {});

    // Copies folder (UTF-8; empty for none) to destination/name
    // with everything below it; shownName is how progress and skip reports
    // name folder. Folders are created or reused; files of the same name are
    // replaced. ExtractStopped when asked to stop, ExtractFolderFailed when
    // destination/name itself cannot be made, otherwise ExtractOk.
    ExtractResult Copy(const std::string& folder, const std::string& name, const std::string& shownName);

    ExtractResult Result() const { return m_failures.Result(); }

    // Never copies from the folder at path, found anywhere in a copied tree
    // (see FolderWalk::TakeAsEntered).
    void Avoid(const std::string& path) { m_walk.TakeAsEntered(path); }

private:
    bool Visit(const FolderEntry& entry);
    ExtractResult CopyOneFile(const FolderEntry& entry, const std::string& target);
    // With the options' keepEqualFiles: ExtractOk when the file at target
    // already holds input's bytes, empty when it is to be written (input then
    // opened again at its start), or why it was neither.
    std::optional<ExtractResult> KeepIfEqual(std::unique_ptr<InputFile>& input, const FolderEntry& entry,
                                             const std::string& target);
    ExtractResult WriteOneFile(InputFile& input, const FolderEntry& entry, const std::string& target);
    ExtractResult Commit(OutputFile& output, const std::string& target) const;
    ExtractResult WriteFailed(const std::string& target, const std::error_code& error) const;
    // Makes or reuses the folder; reports why it cannot.
    bool MakeOrReport(const std::string& target) const;

    std::string m_destination;
    std::function<void(const OutputFailure&)> m_failed;
    ProgressReporter& m_progress;
    FolderWalk::SkipReport m_skipped;
    InputOpener m_open;
    FirstFailure m_failures;
    FolderWalk m_walk;
    IoBuffer m_buffer;
    bool m_topFolderFailed = false;
};

// Walks folder trees as FolderCopy does and offers each file it would
// write, with the size the listing gives; no file is opened.
class FolderListing {
public:
    using FileVisitor = std::function<void(const FolderEntry&)>;
    explicit FolderListing(FileVisitor file);

    void Add(const std::string& folder, const std::string& name, const std::string& shownName);
    // Passes over a folder met in the walk, as if it had been walked already.
    void Avoid(const std::string& path) { m_walk.TakeAsEntered(path); }
    // The first folder that could not be read, or ExtractOk.
    ExtractResult Failures() const { return m_failures.Result(); }

private:
    FileVisitor m_file;
    FirstFailure m_failures;
    FolderWalk m_walk;
};

} // namespace quarrow
