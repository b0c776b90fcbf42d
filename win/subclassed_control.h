#pragma once
// A control of a dialog whose messages pass first through a message map of
// the derived class; what the map leaves alone goes on to the control's own
// window procedure. Used where a common control needs to draw a little more.

#include <windows.h>

#include <span>

#include "control.h"
#include "message_map.h"

namespace quarrow::win {

class SubclassedControl : public Control {
public:
    using Entry = MessageEntry<SubclassedControl>;

    explicit SubclassedControl(std::span<const Entry> messages) noexcept : m_messages(messages) {}
    ~SubclassedControl();

    // Binds the object to the control id of dialog and routes its messages
    // through the map until the window is destroyed.
    bool Attach(HWND dialog, int id) noexcept;

protected:
    // Hands the message being handled on to the control's own procedure.
    LRESULT CallOriginal(UINT message, WPARAM wParam, LPARAM lParam) const noexcept;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    void Detach() noexcept;

    std::span<const Entry> m_messages;
    bool m_subclassed = false;
};

} // namespace quarrow::win
