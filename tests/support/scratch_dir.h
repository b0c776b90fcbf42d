#pragma once

#include <map>
#include <string>

#include "image_writer.h"

namespace quarrow::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends. Paths are UTF-8.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& hint = "quarrow-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path() joined with a relative path written with "/".
    std::string operator/(const std::string& relative) const;

private:
    std::string m_path;
};

// Files and folders by relative path ("/" separated); folders end in "/"
// and have no contents.
using Tree = std::map<std::string, Bytes>;

// Makes the folders and files of tree below root, with any folders on the
// way; existing files are replaced.
void PlantTree(const std::string& root, const Tree& tree);

// Every file and folder below root: relative path ("/" separated, folders
// ending in "/") to contents (empty for folders). Includes leftovers such
// as temporary files, so a test can demand there are none.
Tree SnapshotTree(const std::string& root);

} // namespace quarrow::test
