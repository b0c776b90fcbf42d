/*
 * Runs one extraction end to end: an image built in memory, with a single file in a folder, goes
 * into a scratch folder through a callback that accepts each path it is offered.
 */
#include <gtest/gtest.h>

#include "image_writer.h"
#include "iso_extract.h"
#include "memory_reader.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

TEST(ExtractTree, ExtractsAcceptedTree) {
    const Bytes data = PatternBytes(5000);
    MemoryReader reader(BuildImage({{"DATA/CRED1.PCX;1", data}}));
    ScratchDir dest;
    std::vector<std::string> seen;
    ExtractOptions options;
    options.destination = dest.Path();
    const ExtractResult result = ExtractTree(
        reader,
        [&](std::string path) {
            seen.push_back(path);
            return true;
        },
        options);
    EXPECT_EQ(result, ExtractOk);
    // The callback sees the identifier with its ;1, which the written file has lost.
    EXPECT_EQ(seen, (std::vector<std::string>{".\\DATA", ".\\DATA\\CRED1.PCX;1"}));
    const auto tree = SnapshotTree(dest.Path());
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.at("DATA/CRED1.PCX"), data);
}

} // namespace
} // namespace quarrow::test
