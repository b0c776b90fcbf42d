// The gate every line of the command line goes through: what it escapes,
// that it takes the bar away before a line, that each line is out at once,
// and that a reader gone away stops the result, not the program.

#include <gtest/gtest.h>

#include <cstdio>

#include "command_output.h"
#include "image_writer.h"
#include "scratch_dir.h"

#ifndef _WIN32
#include <unistd.h>

#include "terminal.h"
#endif

namespace quarrow::cli {
namespace {

using test::ReadBytes;
using test::ScratchDir;

// An Output onto two files that the test reads while they are still open.
class Gate {
public:
    explicit Gate(bool plain)
        : m_out(std::fopen((m_dir / "out").c_str(), "wb")), m_err(std::fopen((m_dir / "err").c_str(), "wb")),
          m_output(m_out, m_err, plain) {}
    ~Gate() {
        std::fclose(m_out);
        std::fclose(m_err);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    Output& operator*() { return m_output; }
    Output* operator->() { return &m_output; }
    // What reached each file, with no flush by the test.
    std::string Out() const { return Read("out"); }
    std::string Err() const { return Read("err"); }

private:
    std::string Read(const char* name) const {
        const test::Bytes bytes = ReadBytes(m_dir / name);
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchDir m_dir{"quarrow-output"};
    std::FILE* m_out;
    std::FILE* m_err;
    Output m_output;
};

TEST(Output, EscapesAndWritesEachLineAtOnce) {
    struct Case {
        const char* name;
        void (*write)(Output&);
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"Line", [](Output& o) { o.Line("a\x1b[2Jb\nc\xC2\x9B"); }, "a\\x1B[2Jb\\nc\\u009B\n", ""},
        {"Lines", [](Output& o) { o.Lines("one\x1b\ntwo\n"); }, "one\\x1B\ntwo\n", ""},
        {"Document", [](Output& o) { o.Document("{\"a\": \"\\u001b\"}\n"); }, "{\"a\": \"\\u001b\"}\n", ""},
        {"Message", [](Output& o) { o.Message("note \x07"); }, "", "note \\x07\n"},
        {"Fail", [](Output& o) { EXPECT_EQ(o.Fail("cue \"\x1b]0;x\x07\"\nforged"), 1); }, "",
         "quarrow: cue \"\\x1B]0;x\\x07\"\\nforged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate(false);
        c.write(*gate);
        EXPECT_EQ(gate.Out(), c.out);
        EXPECT_EQ(gate.Err(), c.err);
    }
}

TEST(Output, TakesTheBarAwayBeforeEveryLine) {
    Gate gate(false);
    gate->DrawBar("[##--]  50%");
    gate->Line("DATA/A");
    gate->DrawBar("[###-]  75%");
    gate->Fail("damaged");
    gate->EraseBar(); // nothing left to take away
    EXPECT_EQ(gate.Out(), "DATA/A\n");
    EXPECT_EQ(gate.Err(), "\r[##--]  50%\x1b[K\r\x1b[K\r[###-]  75%\x1b[K\r\x1b[Kquarrow: damaged\n");
}

TEST(Output, APlainBarHasNoEscapeSequences) {
    Gate gate(true);
    gate->DrawBar("a longer line");
    gate->DrawBar("short");
    gate->Message("done");
    // Spaces cover what the longer line left; a space covers each column when it goes.
    EXPECT_EQ(gate.Err(), "\ra longer line\rshort        \r     \rdone\n");
}

#ifndef _WIN32
TEST(Output, AReaderGoneAwayStopsTheResultAlone) {
    IgnoreBrokenPipe();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::FILE* out = fdopen(ends[1], "w");
    ASSERT_NE(out, nullptr);
    ScratchDir dir("quarrow-output");
    std::FILE* err = std::fopen((dir / "err").c_str(), "wb");
    {
        Output output(out, err, false);
        EXPECT_FALSE(output.ResultClosed());
        output.Line("first");
        EXPECT_TRUE(output.ResultClosed());
        output.Line("second");
        output.Message("still told");
    }
    std::fclose(out);
    std::fclose(err);
    const test::Bytes bytes = ReadBytes(dir / "err");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "still told\n");
}
#endif

} // namespace
} // namespace quarrow::cli
