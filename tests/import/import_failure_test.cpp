// Why an import failed, as both front ends word it: the command line prints
// the reason after "import from ... failed: ", the dialog shows it over the
// failed row.

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "import_failure.h"

namespace quarrow::test {
namespace {

TEST(DescribeImportFailure, GivesTheFiguresOrWhereTheDestinationRefused) {
    const std::string readOnly = std::make_error_code(std::errc::read_only_file_system).message();
    const OutputFailure folder{"ro/DATA", true, std::make_error_code(std::errc::read_only_file_system)};
    const OutputFailure file{"d/DATA/A.PHD", false, std::make_error_code(std::errc::read_only_file_system)};
    ImportReport noRoom;
    noRoom.bytesNeeded = 3u << 20;
    noRoom.bytesFree = 1572864;
    struct Case {
        const char* name;
        ExtractResult result;
        const OutputFailure* refusal;
        std::string expected;
    };
    const Case cases[] = {
        {"no room", ExtractNoRoom, nullptr,
         "the destination has too little free space: the import needs 3.0 MiB (3145728 bytes), 1.5 MiB (1572864 "
         "bytes) is free"},
        {"nothing to import", ExtractNothingToImport, nullptr, "the source holds no files in DATA or FMV"},
        {"folder refused", ExtractFolderFailed, &folder, "cannot create the folder 'ro/DATA': " + readOnly},
        {"file refused", ExtractWriteFailed, &file, "cannot write 'd/DATA/A.PHD': " + readOnly},
        // Without the system's reason the result's own sentence stands.
        {"write failed, no refusal kept", ExtractWriteFailed, nullptr, ExtractResultMessage(ExtractWriteFailed)},
        // A refusal met after the walk's first failure is not its reason.
        {"damaged, then refused", ExtractSectorDamaged, &file, ExtractResultMessage(ExtractSectorDamaged)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeImportFailure(c.result, noRoom, c.refusal), c.expected) << c.name;
    }
}

} // namespace
} // namespace quarrow::test
