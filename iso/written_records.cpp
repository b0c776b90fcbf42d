#include "written_records.h"

namespace quarrow {

RecordChoice ChooseRecord(const TreeEntry& entry, const PathFilter& wanted) {
    if (!wanted(entry.path)) return RecordChoice::Unwanted;
    if (entry.recordDamaged) return RecordChoice::Damaged;
    if (entry.problem != ExtractOk) return RecordChoice::Faulty;
    return RecordChoice::Written;
}

ExtractResult WalkWrittenFiles(FileReader& reader, const PathFilter& wanted, const std::function<bool()>& stop,
                               const std::function<bool(const TreeEntry&)>& file) {
    return WalkTree(reader, [&](const TreeEntry& entry) {
        if (stop && stop()) return WalkStep::Stop;
        if (ChooseRecord(entry, wanted) != RecordChoice::Written) return WalkStep::Skip;
        if (!entry.isDirectory && !file(entry)) return WalkStep::Stop;
        return WalkStep::Take;
    });
}

} // namespace quarrow
