#pragma once
// How far a long task has come, in one shape for the import's bytes and the
// verify's sectors, and the one pacer that keeps its reports from flooding
// whoever shows them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quarrow {

enum class ProgressUnit : std::uint8_t {
    Bytes,   // an import: the file data written
    Sectors, // a verify: the sectors judged
};

struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0; // an import: the sum of the sizes of every file it writes
    ProgressUnit unit = ProgressUnit::Bytes;
    std::string currentName; // the file being written, relative to the destination; empty for none
};

using ProgressCallback = std::function<void(const Progress&)>;

// Passes reports on to a callback at most every 100 ms, except those that
// must not be left out (a file's start, the end).
class ProgressPacer {
public:
    explicit ProgressPacer(const ProgressCallback& report) : m_report(report) {}

    bool Enabled() const { return static_cast<bool>(m_report); }
    void Report(const Progress& progress, bool always);

private:
    const ProgressCallback& m_report;
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace quarrow
