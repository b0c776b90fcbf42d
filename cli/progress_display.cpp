#include "progress_display.h"

namespace quarrow::cli {

void ProgressDisplay::Show(const Progress& progress) {
    if (!m_isTerminal) {
        if (!progress.currentName.empty() && progress.currentName != m_lastPath) {
            m_lastPath = progress.currentName;
            std::fprintf(m_out, "%s\n", m_lastPath.c_str());
        }
        return;
    }
    constexpr int kWidth = 30;
    const double fraction =
        progress.total == 0 ? 1.0 : static_cast<double>(progress.done) / static_cast<double>(progress.total);
    const int filled = static_cast<int>(fraction * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kWidth] = '\0';
    const int percent = static_cast<int>(fraction * 100.0);
    if (progress.unit == ProgressUnit::Sectors) {
        std::fprintf(m_out, "\r[%s] %3d%%  %7s / %s sectors ", bar, percent, std::to_string(progress.done).c_str(),
                     std::to_string(progress.total).c_str());
    } else {
        constexpr double kMiB = 1024.0 * 1024.0;
        std::fprintf(m_out, "\r[%s] %3d%%  %7.1f / %.1f MiB ", bar, percent,
                     static_cast<double>(progress.done) / kMiB, static_cast<double>(progress.total) / kMiB);
    }
    std::fflush(m_out);
    m_barShown = true;
}

void ProgressDisplay::Finish() {
    if (m_barShown) std::fprintf(m_out, "\n");
    m_barShown = false;
    std::fflush(m_out);
}

} // namespace quarrow::cli
