// DialogTemplate: a dialog as a table: its caption, size, font and styles, and its controls in template order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Icon.h"

// Window styles of a dialog or of one of its controls. The values are our own;
// the names say what each style means to the renderer.
enum : std::uint32_t {
    WS_POPUP = 1u << 0,
    WS_CAPTION = 1u << 1,
    WS_SYSMENU = 1u << 2,
    WS_VISIBLE = 1u << 3,
    WS_MINIMIZEBOX = 1u << 4,
    WS_MAXIMIZEBOX = 1u << 5,
    WS_THICKFRAME = 1u << 6,
    DS_MODALFRAME = 1u << 7,
    WS_TABSTOP = 1u << 8,
    WS_GROUP = 1u << 9,
    WS_BORDER = 1u << 10,
    ES_AUTOHSCROLL = 1u << 11,
};
// Extended styles of a dialog.
enum : std::uint32_t {
    // The window has a taskbar button of its own.
    WS_EX_APPWINDOW = 1u << 0,
};

// Id of controls that nobody addresses (texts, frames).
inline constexpr int IDC_STATIC = -1;

enum class ControlKind {
    PushButton,
    DefPushButton, // the dialog's default button: Enter presses it
    AutoCheckBox,  // two-state check box that toggles itself
    GroupBox,      // a titled frame, drawn behind the controls it holds
    Edit,          // single-line, left-aligned edit that leaves Enter to the dialog
    Static,        // left-aligned text
    Icon,          // an icon, at its own size
    ActiveX,       // a control made by the factory registered for `clsid`
};

// One control of a template. Texts are UTF-8; positions and sizes are in
// dialog units.
struct DialogItemTemplate {
    DialogItemTemplate(ControlKind kind, int id, std::string text, int x, int y, int cx, int cy, std::uint32_t style = 0,
                       std::string clsid = {}, const IconImages* icon = nullptr)
        : kind(kind), id(id), text(std::move(text)), x(x), y(y), cx(cx), cy(cy), style(style), clsid(std::move(clsid)), icon(icon)
    {
    }

    ControlKind kind;
    int id;
    std::string text;
    int x, y, cx, cy;
    std::uint32_t style;
    std::string clsid;       // ActiveX only
    const IconImages* icon;  // Icon only
};

// A dialog: its caption (UTF-8), client size in dialog units, font, styles and
// controls in template order, which is also the tab order.
struct DialogTemplate {
    int id;
    std::string caption;
    int cx, cy;
    std::string fontFace;
    int pointSize;
    std::uint32_t style;
    std::uint32_t exStyle;
    std::vector<DialogItemTemplate> items;
};
