#pragma once
// Shows an import's or a verify's progress: a bar on stderr that redraws
// itself where a person watches, fitted to the terminal's width on every
// draw, so a resized window gets a bar that fits.

#include <chrono>
#include <string>

#include "command_output.h"
#include "progress.h"

namespace quarrow::cli {

// The bar's line: the bar, the share done, the amounts, the speed, the time
// left and the file being written, as many of them as fit in width - 1
// columns (a line that fills the last column makes some terminals scroll).
// elapsedSeconds counts from the start of the task.
std::string BarLine(const Progress& progress, int width, double elapsedSeconds);

class ProgressDisplay {
public:
    // bar: draw the bar (stderr is a terminal).
    ProgressDisplay(Output& output, bool bar) : m_output(output), m_bar(bar) {}

    void Show(const Progress& progress);
    // Takes the bar away so the next output starts on a clean line.
    void Finish();

private:
    Output& m_output;
    bool m_bar;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace quarrow::cli
