// Both imports over a destination that already holds the game: by default
// (the dialog) every file is written again; with keepEqualFiles (the command
// line) a file of the same bytes is left as it is and one that differs is
// written.

#include <gtest/gtest.h>

#include <map>

#include "image_writer.h"
#include "import_job.h"
#include "native_file.h"
#include "scratch_dir.h"

namespace quarrow::test {
namespace {

const Tree kGame = {
    {"DATA/", {}}, {"DATA/CRED1.PCX", PatternBytes(5000, 1)}, {"FMV/", {}}, {"FMV/INTRO.AVI", PatternBytes(3000, 2)}};

TEST(ImportOverTheGame, WritesEveryFileAgainUnlessAskedToKeepEqualOnes) {
    ScratchDir sources("quarrow-sources");
    WriteBytes(sources / "GAME.ISO",
               BuildImage({{"DATA/CRED1.PCX;1", kGame.at("DATA/CRED1.PCX")}, {"FMV/INTRO.AVI;1", kGame.at("FMV/INTRO.AVI")}}));
    PlantTree(sources / "disc", kGame);
    struct Import {
        const char* name;
        ExtractResult (*run)(const std::string&, const ExtractOptions&, ImportReport&);
        std::string source;
    };
    const Import imports[] = {{"image", ImportImage, sources / "GAME.ISO"}, {"folder", ImportDisc, sources / "disc"}};
    for (const Import& import : imports) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(import.name) + (keep ? ", keeping equal files" : ", by default"));
            ScratchDir dest("quarrow-dest");
            Tree planted = kGame;
            planted["FMV/INTRO.AVI"][10] ^= 0xFF; // the same size, one byte off
            PlantTree(dest.Path(), planted);

            std::map<std::string, bool> written;
            ExtractOptions options;
            options.destination = dest.Path();
            options.keepEqualFiles = keep;
            options.filePlaced = [&written](const std::string& path, bool wasWritten) { written[path] = wasWritten; };
            ImportReport report;
            ASSERT_EQ(import.run(import.source, options, report), ExtractOk);
            EXPECT_EQ(SnapshotTree(dest.Path()), kGame);
            // Named below the destination with the native separator.
            const std::map<std::string, bool> expected = {{JoinPath("DATA", "CRED1.PCX"), !keep},
                                                          {JoinPath("FMV", "INTRO.AVI"), true}};
            EXPECT_EQ(written, expected);
        }
    }
}

} // namespace
} // namespace quarrow::test
