#pragma once
// A tmpfs of a given size mounted by the test (where the machine lets it:
// root), for a destination that cannot hold an import.

#include <sys/mount.h>

#include <cstdint>
#include <string>

#include "scratch_dir.h"

namespace quarrow::test {

// Mounted while it lives, then unmounted.
class SmallVolume {
public:
    explicit SmallVolume(std::uint64_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = mount("tmpfs", m_dir.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallVolume() {
        if (m_mounted) umount2(m_dir.Path().c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_dir.Path(); }

private:
    ScratchDir m_dir{"quarrow-volume"};
    bool m_mounted = false;
};

} // namespace quarrow::test
