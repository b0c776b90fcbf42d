#include "copy_folder.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "first_failure.h"
#include "native_file.h"
#include "output_file.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 1024 * 1024;

class FolderCopy {
public:
    explicit FolderCopy(ProgressReporter& progress) : m_progress(progress), m_buffer(kCopyChunk) {}

    ExtractResult Run(const std::string& source, const std::string& destination) {
        if (!CopyTree(source, destination, FolderName(destination), 0)) return ExtractStopped;
        return m_failures.Result();
    }

private:
    static constexpr int kMaxDepth = 64; // a disc is a tree; a link loop is not

    static std::string FolderName(const std::string& path) {
        const std::size_t cut = path.find_last_of(std::string("/") + kPathSeparator);
        return cut == std::string::npos ? path : path.substr(cut + 1);
    }

    // relative: the destination as progress reports show it ("DATA/SUB").
    // False when asked to stop.
    bool CopyTree(const std::string& source, const std::string& destination, const std::string& relative,
                  int depth) {
        if (MakeFolder(destination) == FolderStatus::Failed) {
            m_failures.Note(ExtractFolderFailed);
            return true;
        }
        std::error_code error;
        fs::directory_iterator entries(NativePath(source), error);
        if (error) return true; // a missing source folder leaves the copy empty
        for (const fs::directory_entry& entry : entries) {
            if (m_progress.StopRequested()) return false;
            std::string name;
            if (!Utf8FromNative(entry.path().filename(), name)) {
                m_failures.Note(ExtractReadFailed);
                continue;
            }
            const std::string from = JoinPath(source, name);
            const std::string to = JoinPath(destination, name);
            if (entry.is_directory(error)) {
                if (depth + 1 >= kMaxDepth) {
                    m_failures.Note(ExtractReadFailed);
                } else if (!CopyTree(from, to, JoinPath(relative, name), depth + 1)) {
                    return false;
                }
                continue;
            }
            const ExtractResult copied = CopyOneFile(from, to, JoinPath(relative, name));
            if (copied == ExtractStopped) return false;
            m_failures.Note(copied);
        }
        return true;
    }

    ExtractResult CopyOneFile(const std::string& from, const std::string& to, const std::string& shownAs) {
        m_progress.StartFile(shownAs);
        std::FILE* input = OpenFile(from, "rb");
        if (input == nullptr) return ExtractReadFailed;
        OutputFile output;
        ExtractResult result = output.Open(to) ? ExtractOk : ExtractWriteFailed;
        while (result == ExtractOk) {
            if (m_progress.StopRequested()) {
                result = ExtractStopped;
                break;
            }
            const std::size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), input);
            if (got > 0 && !output.Write(m_buffer.data(), got)) result = ExtractWriteFailed;
            m_progress.Advance(got);
            if (got < m_buffer.size()) {
                if (std::ferror(input)) result = ExtractReadFailed;
                break;
            }
        }
        std::fclose(input);
        if (result == ExtractOk && !output.Commit()) result = ExtractWriteFailed;
        return result;
    }

    ProgressReporter& m_progress;
    std::vector<unsigned char> m_buffer;
    FirstFailure m_failures;
};

} // namespace

ExtractResult CopyFolder(const std::string& source, const std::string& destination, ProgressReporter& progress) {
    return FolderCopy(progress).Run(source, destination);
}

std::uint64_t FolderSize(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(NativePath(folder), error), end;
    for (; !error && it != end; it.increment(error)) {
        if (it.depth() > 64) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const std::uintmax_t size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
    }
    return total;
}

} // namespace quarrow
