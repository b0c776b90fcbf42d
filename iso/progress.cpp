/*
 * Paces reports on a steady clock; a forced report also restarts the 100 ms wait.
 */
#include "progress.h"

namespace quarrow {

void ProgressPacer::Report(const Progress& progress, bool always) {
    if (!m_report) return;
    const auto now = std::chrono::steady_clock::now();
    if (!always && now - m_last < std::chrono::milliseconds(100)) return;
    m_last = now;
    m_report(progress);
}

} // namespace quarrow
