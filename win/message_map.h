#pragma once
// A message map: a table that sends each window message to one handler of a
// window class, instead of a window procedure with a long switch.
//
//     const MessageEntry<Dialog> CMyDlg::kMessages[] = {
//         OnMessage<Dialog>(WM_PAINT, Route<&CMyDlg::OnPaint>),
//         OnClicked<Dialog>(IDC_GO, Route<&CMyDlg::OnBnClickedGo>),
//     };
//
// A handler takes nothing or (WPARAM, LPARAM). What it returns says what
// happened: void means handled with result 0; bool false leaves the message
// to the system's own procedure; any other value is handled and is the
// message's result.

#include <windows.h>

#include <span>
#include <type_traits>

namespace quarrow::win {

// What a handler made of a message.
struct MessageResult {
    bool handled = false;
    LRESULT value = 0;
};

template <typename Target>
struct MessageEntry {
    using Handler = MessageResult (*)(Target& target, WPARAM wParam, LPARAM lParam);

    UINT message = 0;
    bool clickOnly = false; // WM_COMMAND with BN_CLICKED from control command
    WORD command = 0;
    Handler handler = nullptr;
};

template <typename Target>
constexpr MessageEntry<Target> OnMessage(UINT message, typename MessageEntry<Target>::Handler handler) {
    return {message, false, 0, handler};
}

template <typename Target>
constexpr MessageEntry<Target> OnClicked(WORD command, typename MessageEntry<Target>::Handler handler) {
    return {WM_COMMAND, true, command, handler};
}

// The entry for message, or null.
template <typename Target>
const MessageEntry<Target>* FindEntry(std::span<const MessageEntry<Target>> entries, UINT message, WPARAM wParam) {
    for (const MessageEntry<Target>& entry : entries) {
        if (entry.message != message) continue;
        if (entry.clickOnly && (LOWORD(wParam) != entry.command || HIWORD(wParam) != BN_CLICKED)) continue;
        return &entry;
    }
    return nullptr;
}

namespace detail {

template <typename Method>
struct MethodClass;
template <typename Result, typename Class, typename... Args>
struct MethodClass<Result (Class::*)(Args...)> {
    using Type = Class;
};

template <typename Result>
MessageResult ToMessageResult(Result result) {
    if constexpr (std::is_same_v<Result, bool>) {
        return {result, 0};
    } else if constexpr (std::is_pointer_v<Result>) {
        return {true, reinterpret_cast<LRESULT>(result)}; // handles such as HCURSOR
    } else {
        return {true, static_cast<LRESULT>(result)};
    }
}

} // namespace detail

// Adapts the member function Method of a class derived from Target to a
// table entry's handler.
template <auto Method, typename Target>
MessageResult Route(Target& target, WPARAM wParam, LPARAM lParam) {
    using Class = typename detail::MethodClass<decltype(Method)>::Type;
    static_assert(std::is_base_of_v<Target, Class>);
    Class& self = static_cast<Class&>(target);
    if constexpr (std::is_invocable_v<decltype(Method), Class&, WPARAM, LPARAM>) {
        using Result = std::invoke_result_t<decltype(Method), Class&, WPARAM, LPARAM>;
        if constexpr (std::is_void_v<Result>) {
            (self.*Method)(wParam, lParam);
            return {true, 0};
        } else {
            return detail::ToMessageResult((self.*Method)(wParam, lParam));
        }
    } else {
        (void)wParam;
        (void)lParam;
        using Result = std::invoke_result_t<decltype(Method), Class&>;
        if constexpr (std::is_void_v<Result>) {
            (self.*Method)();
            return {true, 0};
        } else {
            return detail::ToMessageResult((self.*Method)());
        }
    }
}

} // namespace quarrow::win
