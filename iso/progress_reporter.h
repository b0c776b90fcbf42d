#pragma once

#include <cstdint>
#include <string>

#include "iso_extract.h"
#include "progress.h"

namespace quarrow {

// Feeds an ExtractOptions::progress callback the bytes of an import: once
// per file, at most as often as the pacer lets bytes through, and once at
// the end; and tells the options' other callbacks what each file came to.
class ProgressReporter {
public:
    explicit ProgressReporter(const ExtractOptions& options) : m_options(options), m_pacer(options.progress) {}

    bool Enabled() const { return m_pacer.Enabled(); }
    void AddToTotal(std::uint64_t bytes) { m_progress.total += bytes; }

    void StartFile(const std::string& path) {
        m_progress.currentName = path;
        m_pacer.Report(m_progress, true);
    }
    void Advance(std::uint64_t bytes) {
        m_progress.done += bytes;
        m_pacer.Report(m_progress, false);
    }
    void Finish() {
        m_progress.currentName.clear();
        m_pacer.Report(m_progress, true);
    }
    bool StopRequested() const { return m_options.stopRequested && m_options.stopRequested(); }
    bool KeepEqualFiles() const { return m_options.keepEqualFiles; }
    void Placed(const std::string& path, bool written) const {
        if (m_options.filePlaced) m_options.filePlaced(path, written);
    }

private:
    const ExtractOptions& m_options;
    ProgressPacer m_pacer;
    Progress m_progress;
};

} // namespace quarrow
