/*
 * Walks a folder tree depth first and offers each accepted entry to the visitor, a folder before
 * its contents. Walk settles the top folder and WalkFolder recurses below it; both record folder
 * identities in m_entered, which lasts as long as the object, so TakeAsEntered must come before
 * the walk it is to affect. Read failures go to m_failures and the walk carries on; a false from
 * the visitor ends it at every level.
 */
#include "folder_walk.h"

#include <algorithm>
#include <set>
#include <vector>

#include "ascii_case.h"
#include "native_file.h"
#include "safe_name.h"

namespace quarrow {

const char* SkipReasonText(SkipReason reason) {
    switch (reason) {
    case SkipReason::NotAFile: return "not a regular file or folder";
    case SkipReason::UnsafeName: return "a name Windows cannot hold";
    case SkipReason::SameName: return "another entry has the same name";
    case SkipReason::EnteredBefore: return "a folder already copied";
    case SkipReason::TooDeep: return "nested too deep";
    }
    return "skipped";
}

std::optional<std::string> OutputNameForFolderEntry(const std::string& name, bool isFolder) {
    std::optional<std::string> output = OutputNameFor(name, isFolder);
    if (output) {
        std::transform(output->begin(), output->end(), output->begin(), UpperAscii);
    }
    return output;
}

// True does not mean that the folder was read: one that cannot be identified is noted in
// m_failures and left, so the caller can go on to its next tree.
bool FolderWalk::Walk(const std::string& folder, const std::string& outputName, const std::string& shownName) {
    FileIdentity identity;
    if (!IdentifyFolder(folder, identity)) {
        m_failures.Note(ExtractReadFailed);
        return true;
    }
    if (!m_entered.insert(identity).second) {
        Skip(shownName, SkipReason::EnteredBefore);
        return true;
    }
    FolderEntry top;
    top.inputPath = folder;
    top.relativePath = outputName;
    top.shownPath = shownName;
    top.isFolder = true;
    if (!m_visit(top)) return false;
    return WalkFolder(folder, outputName, shownName, 0);
}

bool FolderWalk::WalkFolder(const std::string& folder, const std::string& relative, const std::string& shown,
                            int depth) {
    std::vector<ListedEntry> listing;
    // What could be listed is still copied; the failure is kept.
    if (!ListFolder(folder, listing)) m_failures.Note(ExtractReadFailed);
    // Sorted, so every walk and every platform meets the entries in one order.
    std::sort(listing.begin(), listing.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });

    std::set<std::wstring> taken; // output names of this folder, as Windows compares them
    for (const ListedEntry& item : listing) {
        if (item.name.empty()) { // a name with no UTF-8 spelling cannot be written
            m_failures.Note(ExtractReadFailed);
            continue;
        }
        const std::string shownPath = shown + "/" + item.name;
        const bool isFolder = item.kind == EntryKind::Folder;
        const std::optional<std::string> name = OutputNameForFolderEntry(item.name, isFolder);
        if (!name) {
            Skip(shownPath, SkipReason::UnsafeName);
            continue;
        }
        if (item.kind == EntryKind::Other) {
            Skip(shownPath, SkipReason::NotAFile);
            continue;
        }
        // The key is made from the output name, so MAP.DAT and map.dat collide; upper case sorts
        // first, so MAP.DAT is kept and map.dat skipped.
        if (taken.count(NameKey(*name)) != 0) {
            Skip(shownPath, SkipReason::SameName);
            continue;
        }

        FolderEntry entry;
        entry.inputPath = JoinPath(folder, item.name);
        entry.relativePath = JoinPath(relative, *name);
        entry.shownPath = shownPath;
        entry.isFolder = isFolder;
        entry.size = item.size;
        if (isFolder) {
            // The top folder is walked at depth 0, so folders down to depth 63 are entered and one
            // at 64 is refused. This comes before the identity is recorded, so a folder refused
            // here can still be entered by a shorter path.
            if (depth + 1 >= kMaxFolderDepth) {
                m_failures.Note(ExtractReadFailed);
                Skip(shownPath, SkipReason::TooDeep);
                continue;
            }
            FileIdentity identity;
            if (!IdentifyFolder(entry.inputPath, identity)) {
                m_failures.Note(ExtractReadFailed);
                continue;
            }
            // Recorded before its contents are walked, so that a loop leading back to this folder
            // is caught further down.
            if (!m_entered.insert(identity).second) {
                Skip(shownPath, SkipReason::EnteredBefore);
                continue;
            }
        }
        // A folder refused above never gets here and leaves its name free for a later entry.
        taken.insert(NameKey(*name));
        if (!m_visit(entry)) return false;
        if (isFolder && !WalkFolder(entry.inputPath, entry.relativePath, shownPath, depth + 1)) return false;
    }
    return true;
}

void FolderWalk::TakeAsEntered(const std::string& path) {
    FileIdentity identity;
    // A path that cannot be identified is ignored without noting a failure, as a destination
    // folder may not exist yet.
    if (IdentifyFolder(path, identity)) m_entered.insert(identity);
}

// Skipping does not by itself count as a failure; the TooDeep case notes one separately.
void FolderWalk::Skip(const std::string& shown, SkipReason reason) {
    if (m_skipped) m_skipped({shown, reason});
}

} // namespace quarrow
