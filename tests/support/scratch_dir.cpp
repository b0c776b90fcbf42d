#include "scratch_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "native_file.h"

namespace quarrow::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& hint) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string base;
    Utf8FromNative(fs::temp_directory_path(), base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            JoinPath(base, hint + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        if (MakeFolder(candidate) == FolderStatus::Created) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    fs::permissions(NativePath(m_path), fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(NativePath(m_path), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(NativePath(m_path), error);
}

std::string ScratchDir::operator/(const std::string& relative) const {
    std::string native = relative;
    for (char& c : native) {
        if (c == '/') c = kPathSeparator;
    }
    return JoinPath(m_path, native);
}

void PlantTree(const std::string& root, const Tree& tree) {
    for (const auto& [path, bytes] : tree) {
        std::string native = JoinPath(root, path);
        for (char& c : native) {
            if (c == '/') c = kPathSeparator;
        }
        if (path.back() == '/') {
            fs::create_directories(NativePath(native));
        } else {
            fs::create_directories(NativePath(native).parent_path());
            WriteBytes(native, bytes);
        }
    }
}

Tree SnapshotTree(const std::string& root) {
    Tree tree;
    const fs::path base = NativePath(root);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
        std::string relative;
        Utf8FromNative(fs::relative(entry.path(), base), relative);
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        if (entry.is_directory()) {
            tree[relative + "/"];
        } else {
            std::string full;
            Utf8FromNative(entry.path(), full);
            tree[relative] = ReadBytes(full);
        }
    }
    return tree;
}

} // namespace quarrow::test
