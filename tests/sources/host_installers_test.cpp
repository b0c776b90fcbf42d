// The Downloads folder as xdg-user-dirs writes it into user-dirs.dirs.

#include <gtest/gtest.h>

#include "host_installers.h"

namespace quarrow::test {
namespace {

TEST(DownloadFolderIn, ReadsTheTwoFormsXdgUserDirsWritesAndNothingElse) {
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/deck/Downloads"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9" "chargements\"\r\n",
         "/home/deck/T\xc3\xa9l\xc3\xa9" "chargements"},
        {"XDG_DOWNLOAD_DIR=\"/srv/downloads\"", "/srv/downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/deck"},
        // The first line counts, as the shell that sources the file would
        // have the last; xdg-user-dirs writes one.
        {"XDG_DOWNLOAD_DIR=\"relative/dl\"\n", ""},
        {"XDG_DOWNLOAD_DIR=\"$XDG_DATA_HOME/dl\"\n", ""},
        {"#XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DownloadFolderIn(c.text, "/home/deck"), c.folder);
    }
}

} // namespace
} // namespace quarrow::test
