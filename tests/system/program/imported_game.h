#pragma once
// What the command-line tests' small game disc leaves in the destination:
// DATA and FMV with their files, whatever else the disc holds.

#include "image_writer.h"
#include "scratch_dir.h"

namespace quarrow::test {

inline const Tree kImported = {
    {"DATA/", {}},
    {"DATA/CRED1.PCX", PatternBytes(5000, 1)},
    {"DATA/SUB/", {}},
    {"DATA/SUB/MAP.DAT", PatternBytes(12, 2)},
    {"FMV/", {}},
    {"FMV/INTRO.AVI", PatternBytes(3000, 4)},
};

} // namespace quarrow::test
