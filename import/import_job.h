#pragma once
// The two imports, shared by the dialog's workers and the command line.

#include <string>

#include "iso_extract.h"

namespace quarrow {

inline constexpr const char* kImportedFolders[] = {"DATA", "FMV"};

// Extracts DATA and FMV from a disc image into options.destination.
ExtractResult ImportImage(const std::string& imagePath, const ExtractOptions& options);

// Copies DATA and then FMV from the root of a game disc ("D:\" or a mount
// point) into options.destination.
ExtractResult ImportDisc(const std::string& discRoot, const ExtractOptions& options);

} // namespace quarrow
