#pragma once
// A progress bar that draws one line of text centred over itself, after the
// bar has painted, so the text stays readable over a running marquee. The
// text is also the control's window text, which screen readers read.

#include <string>

#include "subclassed_control.h"

namespace quarrow {

class CProgressWithText : public win::SubclassedControl {
public:
    CProgressWithText() noexcept;

    // Stores text (null stores an empty one) and repaints the whole control,
    // also when the text has not changed.
    void SetText(const wchar_t* text);
    // Runs the marquee, a step each stepMs, or stops it and empties the bar:
    // a stopped marquee keeps its block where it stood, which looks like a
    // stalled import, and one that never ran shows a stub of it.
    void SetMarquee(bool running, UINT stepMs);

private:
    bool OnPaint();

    static const Entry kMessages[];
    std::wstring m_strText;
};

} // namespace quarrow
