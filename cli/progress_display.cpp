#include "progress_display.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shown_text.h"
#include "terminal.h"
#include "text_columns.h"

namespace quarrow::cli {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

std::string Formatted(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Duration(double seconds) {
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

std::string Bar(double fraction, std::size_t inner) {
    const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(inner));
    std::string bar = "[";
    return bar.append(filled, '#').append(inner - filled, '-').append("]");
}

} // namespace

std::string BarLine(const Progress& progress, int width, double elapsedSeconds) {
    const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
    const double fraction =
        progress.total == 0 || progress.done >= progress.total
            ? 1.0
            : static_cast<double>(progress.done) / static_cast<double>(progress.total);
    const bool bytes = progress.unit == ProgressUnit::Bytes;

    // A speed is told once there is one to tell.
    const bool timed = elapsedSeconds >= 1.0 && progress.done > 0;
    const double rate = timed ? static_cast<double>(progress.done) / elapsedSeconds : 0.0;
    const std::string percent = Formatted("%3.0f%%", static_cast<double>(static_cast<int>(fraction * 100.0)));
    const std::string amounts =
        bytes ? Formatted("%.1f", static_cast<double>(progress.done) / kMiB) +
                    Formatted("/%.1f MiB", static_cast<double>(progress.total) / kMiB)
              : std::to_string(progress.done).append("/").append(std::to_string(progress.total)).append(" sectors");
    const std::string speed = !timed ? (bytes ? "--.- MiB/s" : "-- sectors/s")
                              : bytes ? Formatted("%.1f MiB/s", rate / kMiB)
                                      : Formatted("%.0f sectors/s", rate);
    const std::string left =
        (timed ? Duration(static_cast<double>(progress.total - std::min(progress.done, progress.total)) / rate)
               : std::string("-:--"))
            .append(" left");
    const std::string name = Shown(progress.currentName);

    // Left to right as shown; when the room is short the name goes first,
    // then the speed, the amounts, the time left and the bar: the share
    // done stays.
    enum Part { kBar, kPercent, kAmounts, kSpeed, kLeft, kName, kParts };
    const std::string* texts[kParts] = {nullptr, &percent, &amounts, &speed, &left, &name};
    constexpr std::size_t kMinBar = 12; // "[" + 10 + "]"
    constexpr std::size_t kMaxBar = 32;
    const std::size_t minName = std::min<std::size_t>(Columns(name), 12);
    constexpr std::size_t kGap = 2;
    bool shown[kParts] = {true, true, true, true, true, !name.empty()};
    const Part dropOrder[] = {kName, kSpeed, kAmounts, kLeft, kBar};
    auto fixedWidth = [&] {
        std::size_t total = 0;
        std::size_t count = 0;
        for (int part = 0; part < kParts; ++part) {
            if (!shown[part]) continue;
            total += part == kBar ? kMinBar : part == kName ? minName : Columns(*texts[part]);
            ++count;
        }
        return total + (count - 1) * kGap;
    };
    for (const Part part : dropOrder) {
        if (fixedWidth() <= room) break;
        shown[part] = false;
    }
    if (fixedWidth() > room) return {};

    // What the minimum leaves over widens the bar, then the name.
    std::size_t spare = room - fixedWidth();
    std::size_t barWidth = kMinBar;
    if (shown[kBar]) {
        const std::size_t nameWants = shown[kName] ? Columns(name) - minName : 0;
        const std::size_t forBar = spare > nameWants ? spare - nameWants : 0;
        barWidth += std::min(forBar, kMaxBar - kMinBar);
        spare -= barWidth - kMinBar;
    }
    const std::string bar = Bar(fraction, barWidth - 2);
    texts[kBar] = &bar;
    const std::string fitted = shown[kName] ? EndThatFits(name, minName + spare) : std::string();
    texts[kName] = &fitted;

    std::string line;
    for (int part = 0; part < kParts; ++part) {
        if (!shown[part]) continue;
        if (!line.empty()) line.append(kGap, ' ');
        line += *texts[part];
    }
    return line;
}

void ProgressDisplay::Show(const Progress& progress) {
    if (!m_started) {
        m_started = true;
        m_start = std::chrono::steady_clock::now();
    }
    if (!m_bar) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    m_output.DrawBar(BarLine(progress, TerminalColumns(stderr), elapsed.count()));
}

void ProgressDisplay::Finish() {
    m_output.EraseBar();
}

} // namespace quarrow::cli
