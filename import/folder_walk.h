#pragma once
// The walk of the folder tree being copied (a disc's DATA or FMV), with
// every guard a hostile folder needs. Planning and copying are visitors of
// it; the guards never depend on what a visitor answers, so every walk of
// one folder meets the same entries in the same order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "first_failure.h"
#include "folder_reading.h"
#include "native_file.h"

namespace quarrow {

inline constexpr int kMaxFolderDepth = 64; // a disc is a tree; a link loop is not

enum class SkipReason {
    NotAFile,      // a link, FIFO, device or socket
    UnsafeName,    // a name the image import would not write either
    SameName,      // its output name was already taken in that folder
    EnteredBefore, // a folder met again: a loop, or a link that looks like a folder
    TooDeep,       // nested deeper than kMaxFolderDepth
};

const char* SkipReasonText(SkipReason reason);

// An entry of the copied tree that the walk passes over.
struct SkippedEntry {
    std::string path; // as the disc names it, "/" between levels: "data/LINK"
    SkipReason reason = SkipReason::NotAFile;
};

struct FolderEntry {
    std::string inputPath;   // UTF-8 path to open
    std::string relativePath; // output path below the destination: DATA/LEVELS/LEVEL1.PHD (native separator)
    std::string shownPath;    // as the disc names it, "/" between levels
    bool isFolder = false;
    std::uint64_t size = 0;   // of a file, as listed
};

class FolderWalk {
public:
    // visit returns false to stop the walk. skipped may be empty.
    using Visitor = std::function<bool(const FolderEntry&)>;
    using SkipReport = std::function<void(const SkippedEntry&)>;

    FolderWalk(Visitor visit, SkipReport skipped, FirstFailure& failures)
        : m_visit(std::move(visit)), m_skipped(std::move(skipped)), m_failures(failures) {}

    // Offers folder itself as outputName (its output path), then
    // everything below it, each folder's entries sorted by name. Folders
    // already entered by this walk, also through an earlier Walk call, are
    // not entered again. A folder that cannot be listed is noted as
    // ExtractReadFailed. False when the visitor asked to stop.
    bool Walk(const std::string& folder, const std::string& outputName, const std::string& shownName);

    // Counts the real folder at path (not followed if it is a link) as
    // entered already, so that the walk never enters it: the destination's
    // own folders, which a bind mount can put inside the copied tree.
    void TakeAsEntered(const std::string& path);

private:
    bool WalkFolder(const std::string& folder, const std::string& relative, const std::string& shown, int depth);
    void Skip(const std::string& shown, SkipReason reason);

    Visitor m_visit;
    SkipReport m_skipped;
    FirstFailure& m_failures;
    std::unordered_set<FileIdentity, FileIdentityHash> m_entered;
};

// The name a copied file or folder is written under, or nothing when the
// image import would skip it: the image import's name rules, then ASCII
// letters in upper case, as the disc carries them (Linux shows ISO 9660
// names in lower case).
std::optional<std::string> OutputNameForFolderEntry(const std::string& name, bool isFolder);

} // namespace quarrow
