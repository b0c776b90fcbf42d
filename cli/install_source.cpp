#include "install_source.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "import_job.h"
#include "native_file.h"
#include "source_words.h"
#include "sources.h"

namespace quarrow::cli {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(NativePath(path), error);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// The folder's entry named name in any letter case (Linux shows a disc's
// names in lower case); empty when there is none.
std::string SubfolderIgnoringCase(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (fs::directory_iterator entries(NativePath(folder), error), end; !error && entries != end;
         entries.increment(error)) {
        std::string entryName;
        std::error_code typeError;
        if (Utf8FromNative(entries->path().filename(), entryName) && SameIgnoringCase(entryName, name) &&
            entries->is_directory(typeError)) {
            return JoinPath(folder, entryName);
        }
    }
    return {};
}

fs::path Resolved(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(NativePath(path), error);
    return error ? fs::path() : resolved;
}

// True when inner is outer or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    if (inner.empty() || outer.empty()) return false;
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break; // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

} // namespace

InstallSource ResolveInstallSource(const std::string& argument) {
    InstallSource source;
    source.path = argument;
    if (IsFile(argument)) return source;

    for (const SourceId id : kAllSources) {
        if (argument != SourceKeyword(id)) continue;
        const SourceReport report = MakePlatformSourceFinder()->Find(id);
        source.isDisc = id == SourceId::Disc;
        source.path = report.path;
        if (!report.Found()) {
            source.error =
                std::string(source.isDisc ? "no game disc was found" : "no " + argument + " image was found") +
                "; 'quarrow status --verbose' shows where it looked";
        }
        return source;
    }

    if (IsFolder(argument)) {
        source.isDisc = true;
        if (SubfolderIgnoringCase(argument, "DATA").empty()) source.error = argument + " holds no DATA folder";
    }
    return source;
}

std::string DiscCopyConflict(const std::string& root, const std::string& destination) {
    const fs::path from = Resolved(root);
    const fs::path to = Resolved(destination);
    if (!from.empty() && from == to) return "the destination is the folder it would copy from";
    for (const char* folder : kImportedFolders) {
        const std::string copied = SubfolderIgnoringCase(root, folder);
        if (!copied.empty() && IsWithin(to, Resolved(copied))) {
            return "the destination lies inside " + copied + ", which it would copy from";
        }
    }
    return {};
}

} // namespace quarrow::cli
