#pragma once
// Which records an extraction writes. The room plan, the progress total and
// the extraction itself all choose by this, so the plan and the total count
// exactly what is written.

#include <functional>

#include "file_reader.h"
#include "iso_extract.h"
#include "tree_walker.h"

namespace quarrow {

enum class RecordChoice {
    Unwanted, // the filter does not take its path
    Damaged,  // wanted, but its record lies in a damaged sector: refused unread
    Faulty,   // wanted, but the walk found a problem with it (TreeEntry::problem)
    Written,  // a folder the extraction creates or a file it writes
};

RecordChoice ChooseRecord(const TreeEntry& entry, const PathFilter& wanted);

// Walks the tree as the extraction does and offers file each file it would
// write; file returns false to stop the walk (ExtractStopped), as does stop,
// asked at every record. Returns what WalkTree does.
ExtractResult WalkWrittenFiles(FileReader& reader, const PathFilter& wanted, const std::function<bool()>& stop,
                               const std::function<bool(const TreeEntry&)>& file);

} // namespace quarrow
