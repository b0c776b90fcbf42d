#pragma once
// A small memory file system for tests that fill a disk.

#ifdef __linux__
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

#include <stdexcept>
#include <string>

#include "native_file.h"
#include "scratch_dir.h"

namespace quarrow::test {

// A memory file system of a few hundred KiB, mounted for one test where
// the system lets the test mount one (Linux, as root or in a namespace);
// size is tmpfs's option.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const char* size = "size=512k") : m_path(m_parent / "small") {
#ifdef __linux__
        if (MakeFolder(m_path) != FolderStatus::Created) throw std::runtime_error("cannot make " + m_path);
        if (mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) == 0) {
            m_mounted = true;
        } else {
            m_whyNot = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
        }
#else
        (void)size;
        m_whyNot = "no tmpfs on this system";
#endif
    }
    ~SmallFileSystem() {
#ifdef __linux__
        if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
#endif
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_whyNot; }
    const std::string& Path() const { return m_path; }

private:
    ScratchDir m_parent{"quarrow-small"};
    std::string m_path;
    bool m_mounted = false;
    std::string m_whyNot;
};

} // namespace quarrow::test
