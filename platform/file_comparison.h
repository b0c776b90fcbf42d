#pragma once
// A file already at a target, read beside the bytes meant for it: an import
// that finds them equal leaves the file as it is instead of writing it again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folder_reading.h"
#include "io_buffer.h"

namespace quarrow {

class FileComparison {
public:
    // False unless targetPath holds a regular file (a link is not followed)
    // of exactly size bytes: anything else is written as usual.
    bool Open(const std::string& targetPath, std::uint64_t size);
    // Whether the file's next bytes equal data's; false once any differed.
    bool Matches(const void* data, std::size_t size);
    // Whether every byte so far matched and the file holds no more.
    bool Equal();

private:
    std::unique_ptr<InputFile> m_file;
    IoBuffer m_buffer;
    bool m_differs = false;
};

} // namespace quarrow
