#pragma once
// The one gate everything the command line prints goes through: it escapes
// what came from files and folders (a name may hold escape sequences or
// newlines that would forge rows), erases the progress bar before a line
// so the two never mix, and flushes each line so a pipe sees it at once.
// The result goes to stdout; messages, errors and the bar to stderr.

#include <cstdio>
#include <string>
#include <string_view>

namespace quarrow::cli {

class Output {
public:
    // plain: no escape sequences in the bar (NO_COLOR, TERM=dumb).
    Output(std::FILE* out, std::FILE* err, bool plain) : m_out(out), m_err(err), m_plain(plain) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The program's own: stdout and stderr, plain as the environment asks.
    static Output& Program();

    // One line of the result on stdout, every control character escaped.
    void Line(std::string_view text);
    // Lines of the result, each ending in '\n', whose other control
    // characters are escaped.
    void Lines(std::string_view text);
    // Text that escapes itself (a JSON document, the usage), as it is.
    void Document(std::string_view text);
    // One line on stderr, escaped.
    void Message(std::string_view text);
    // "quarrow: what" on stderr; returns 1, the exit status of a failure.
    int Fail(std::string_view what);

    // Draws the bar's line over the last one on stderr; the line must fit
    // the terminal, and holds no control character.
    void DrawBar(std::string_view line);
    // Takes the bar off the screen, so what follows starts on a clean line.
    void EraseBar();

    // True once stdout's reader went away (a pipe into head closed): the
    // result is dropped from then on.
    bool ResultClosed() const { return m_outClosed; }

private:
    void Write(std::FILE* stream, std::string_view text);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_plain;
    bool m_outClosed = false;
    std::size_t m_barLength = 0; // 0 when no bar is drawn
};

// Output::Program().Fail(what).
int Fail(const std::string& what);

// Output::Program().Line(text).
void PrintLine(const std::string& text);

} // namespace quarrow::cli
