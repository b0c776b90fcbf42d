#include "progress_display.h"

namespace quarrow::cli {

void ProgressDisplay::Show(const ExtractProgress& progress) {
    if (!m_isTerminal) {
        if (!progress.currentPath.empty() && progress.currentPath != m_lastPath) {
            m_lastPath = progress.currentPath;
            std::fprintf(m_out, "%s\n", m_lastPath.c_str());
        }
        return;
    }
    constexpr int kWidth = 30;
    const double fraction =
        progress.bytesTotal == 0 ? 1.0 : static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal);
    const int filled = static_cast<int>(fraction * kWidth);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kWidth] = '\0';
    constexpr double kMiB = 1024.0 * 1024.0;
    std::fprintf(m_out, "\r[%s] %3d%%  %7.1f / %.1f MiB ", bar, static_cast<int>(fraction * 100.0),
                 static_cast<double>(progress.bytesDone) / kMiB, static_cast<double>(progress.bytesTotal) / kMiB);
    std::fflush(m_out);
    m_barShown = true;
}

void ProgressDisplay::Finish() {
    if (m_barShown) std::fprintf(m_out, "\n");
    m_barShown = false;
    std::fflush(m_out);
}

} // namespace quarrow::cli
