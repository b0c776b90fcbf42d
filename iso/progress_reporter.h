#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "iso_extract.h"

namespace quarrow {

// Feeds an ExtractOptions::progress callback without flooding it: once per
// file, at most every 100 ms while bytes move, and once at the end.
class ProgressReporter {
public:
    explicit ProgressReporter(const ExtractOptions& options) : m_options(options) {}

    bool Enabled() const { return static_cast<bool>(m_options.progress); }
    void AddToTotal(std::uint64_t bytes) { m_progress.bytesTotal += bytes; }

    void StartFile(const std::string& path) {
        m_progress.currentPath = path;
        Report(true);
    }
    void Advance(std::uint64_t bytes) {
        m_progress.bytesDone += bytes;
        Report(false);
    }
    void Finish() {
        m_progress.currentPath.clear();
        Report(true);
    }
    bool StopRequested() const { return m_options.stopRequested && m_options.stopRequested(); }

private:
    void Report(bool always) {
        if (!m_options.progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - m_lastReport < std::chrono::milliseconds(100)) return;
        m_lastReport = now;
        m_options.progress(m_progress);
    }

    const ExtractOptions& m_options;
    ExtractProgress m_progress;
    std::chrono::steady_clock::time_point m_lastReport{};
};

} // namespace quarrow
