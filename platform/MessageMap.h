// MessageMap: the table from a control's id and notification to the member function of the dialog that handles it.
#pragma once

#include <cstdint>
#include <span>

class CDialog;
struct CDropFiles;

// Messages that a dialog's message map routes.
enum : unsigned { WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_DROPFILES = 0x0233 };
// Notification of a button click (also the code of a command from a menu).
enum : unsigned { BN_CLICKED = 0 };
// Notifications of a button other than a click: it got or lost the keyboard focus.
enum : unsigned { BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };
// Notifications of an edit: it got or lost the keyboard focus.
enum : unsigned { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200 };
// System commands.
enum : unsigned { SC_CLOSE = 0xF060 };

// One row of a message map: a command (control id and notification), the
// system command message or dropped files, and the member function that
// handles it.
struct MessageMapEntry {
    unsigned message;
    unsigned code;
    int id;
    void (CDialog::*onCommand)();
    void (CDialog::*onSysCommand)(unsigned id, std::intptr_t lParam);
    void (CDialog::*onDropFiles)(const CDropFiles& drop) = nullptr;
};

// A class's own rows and the map of its base class, searched after them.
struct MessageMap {
    const MessageMap* base;
    std::span<const MessageMapEntry> entries;
};

// Rows, written as the derived class names its handlers.
template <class Dialog>
MessageMapEntry OnCommand(int id, void (Dialog::*handler)())
{
    return {WM_COMMAND, BN_CLICKED, id, static_cast<void (CDialog::*)()>(handler), nullptr};
}

template <class Dialog>
MessageMapEntry OnBnClicked(int id, void (Dialog::*handler)())
{
    return OnCommand(id, handler);
}

template <class Dialog>
MessageMapEntry OnWmSysCommand(void (Dialog::*handler)(unsigned, std::intptr_t))
{
    return {WM_SYSCOMMAND, 0, 0, nullptr, static_cast<void (CDialog::*)(unsigned, std::intptr_t)>(handler)};
}

template <class Dialog>
MessageMapEntry OnBnSetFocus(int id, void (Dialog::*handler)())
{
    return {WM_COMMAND, BN_SETFOCUS, id, static_cast<void (CDialog::*)()>(handler), nullptr};
}

template <class Dialog>
MessageMapEntry OnBnKillFocus(int id, void (Dialog::*handler)())
{
    return {WM_COMMAND, BN_KILLFOCUS, id, static_cast<void (CDialog::*)()>(handler), nullptr};
}

template <class Dialog>
MessageMapEntry OnEnSetFocus(int id, void (Dialog::*handler)())
{
    return {WM_COMMAND, EN_SETFOCUS, id, static_cast<void (CDialog::*)()>(handler), nullptr};
}

template <class Dialog>
MessageMapEntry OnEnKillFocus(int id, void (Dialog::*handler)())
{
    return {WM_COMMAND, EN_KILLFOCUS, id, static_cast<void (CDialog::*)()>(handler), nullptr};
}

template <class Dialog>
MessageMapEntry OnWmDropFiles(void (Dialog::*handler)(const CDropFiles&))
{
    return {WM_DROPFILES, 0, 0, nullptr, nullptr, static_cast<void (CDialog::*)(const CDropFiles&)>(handler)};
}
