#pragma once
// The texts the command line prints about an import; why one failed is
// import_failure.h's, shared with the dialog.

#include <string>

#include "import_failure.h"
#include "import_job.h"

namespace quarrow::cli {

// Why a sector is damaged, in words: "its error codes cannot mend it".
const char* DescribeSectorFault(SectorFault fault);

// "mended DATA/A: 1 sector put right by its error codes", or what was
// damaged in a file or the image's directories.
std::string DescribeSectorFindings(const SectorFindings& findings);

// "refused DATA/A.PAK: <why>; nothing was written for it"
std::string DescribeRefusal(const std::string& path, const std::string& why);

// "skipped data/LINK: not a regular file or folder"
std::string DescribeSkip(const SkippedEntry& entry);

// What to do about an image that cannot be imported intact, in the words the
// README and the manual page show.
inline constexpr char kDamagedImageAdvice[] =
    "Let the store client check (verify) the game's files, or copy the image again.";

} // namespace quarrow::cli
