#pragma once
// A stream opened by OpenFile that closes itself on every way out.

#include <cstdio>
#include <memory>

namespace quarrow {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

} // namespace quarrow
