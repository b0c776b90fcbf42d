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

// Every file and folder below root: relative path ("/" separated, folders
// ending in "/") to contents (empty for folders). Includes leftovers such
// as temporary files, so a test can demand there are none.
std::map<std::string, Bytes> SnapshotTree(const std::string& root);

} // namespace quarrow::test
