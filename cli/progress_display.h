#pragma once
// Shows an import's progress: a bar that redraws itself on a terminal, a
// plain line per file otherwise (logs, pipes, scripts).

#include <cstdio>
#include <string>

#include "progress.h"

namespace quarrow::cli {

class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* out, bool isTerminal) : m_out(out), m_isTerminal(isTerminal) {}

    void Show(const Progress& progress);
    // Ends the bar's line so the next output starts on a fresh one.
    void Finish();

private:
    std::FILE* m_out;
    bool m_isTerminal;
    std::string m_lastPath;
    bool m_barShown = false;
};

} // namespace quarrow::cli
