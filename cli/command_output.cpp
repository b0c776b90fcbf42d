#include "command_output.h"

#include <algorithm>

#include "environment.h"
#include "shown_text.h"
#include "text_columns.h"

namespace quarrow::cli {

Output& Output::Program() {
    // no-color.org: set and not empty.
    static Output output(stdout, stderr,
                         !EnvironmentVariable("NO_COLOR").empty() || EnvironmentVariable("TERM") == "dumb");
    return output;
}

void Output::Write(std::FILE* stream, std::string_view text) {
    if (stream == m_out && m_outClosed) return;
    EraseBar();
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if ((std::fflush(stream) != 0 || !written) && stream == m_out) {
        // A closed pipe (EPIPE, SIGPIPE being ignored) or a full disk: what
        // is left of the result has nowhere to go; the work goes on.
        m_outClosed = true;
    }
    std::clearerr(stream);
}

void Output::Line(std::string_view text) {
    Write(m_out, Shown(text).append("\n"));
}

void Output::Lines(std::string_view text) {
    Write(m_out, ShownLines(text));
}

void Output::Document(std::string_view text) {
    Write(m_out, text);
}

void Output::Message(std::string_view text) {
    Write(m_err, Shown(text).append("\n"));
}

int Output::Fail(std::string_view what) {
    std::string line = "quarrow: ";
    line += Shown(what);
    Write(m_err, line.append("\n"));
    return 1;
}

void Output::DrawBar(std::string_view line) {
    std::string text = "\r";
    text += line;
    if (m_plain) {
        // Spaces over what is left of a longer line before.
        if (Columns(line) < m_barLength) text.append(m_barLength - Columns(line), ' ');
    } else {
        text += "\x1b[K";
    }
    std::fwrite(text.data(), 1, text.size(), m_err);
    std::fflush(m_err);
    std::clearerr(m_err);
    m_barLength = std::max<std::size_t>(Columns(line), 1);
}

void Output::EraseBar() {
    if (m_barLength == 0) return;
    std::string text = "\r";
    if (m_plain) {
        text.append(m_barLength, ' ').append("\r");
    } else {
        text.append("\x1b[K");
    }
    m_barLength = 0;
    std::fwrite(text.data(), 1, text.size(), m_err);
    std::fflush(m_err);
    std::clearerr(m_err);
}

int Fail(const std::string& what) {
    return Output::Program().Fail(what);
}

void PrintLine(const std::string& text) {
    Output::Program().Line(text);
}

} // namespace quarrow::cli
