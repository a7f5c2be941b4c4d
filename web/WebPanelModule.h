// WebPanelModule: the entry by which the program makes a WebPanel out of the browser engine's library, loaded at run time.
#pragma once

class QWidget;

// The browser engine's part of the panel is a library of its own
// (libtarn-web.so), which the program loads at run time (web/PanelHost.h):
// the engine's libraries then cost the start of the program nothing.

// The library's file name and the entry by which the program makes a panel.
inline constexpr char kWebLibraryName[] = "libtarn-web.so";
inline constexpr char kCreateWebPanelEntry[] = "tarnCreateWebPanel";

// A WebPanel in `parent`; `openUrl` (ASCII, fully encoded) takes the web
// addresses that a page wants opened in a new window.
using CreateWebPanelFunction = QWidget* (*)(QWidget* parent, void (*openUrl)(const char* url));

extern "C" QWidget* tarnCreateWebPanel(QWidget* parent, void (*openUrl)(const char* url));
