// Resource: identifiers of the dialogs, their controls, icon, strings and commands.
#pragma once

#include <string>

// Identifiers of the dialogs, their controls, icon, strings and commands.
enum : int {
    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_MAIN_DIALOG = 102,
    IDS_BATCHREPLACE = 103,
    IDR_MAINFRAME = 128,

    IDC_FIND_REPLACE = 1000,
    IDC_REPLACE_FILE = 1001,
    IDC_FIND_TEXT = 1002,
    IDC_REPLACE_TEXT = 1003,
    IDC_APPEND_FILE = 1004,
    IDC_BROWSE_REPLACE = 1005,
    IDC_REPLACE_MATCHCASE = 1006,
    IDC_BROWSE_APPEND = 1007,
    IDC_APPEND_TEXT = 1008,
    IDC_APPEND_MATCHCASE = 1009,
    IDC_APPEND_BUTTON = 1010,
    IDC_APPEND_IFABSENT = 1011,
    IDC_VISIT_SITE = 1012,
    IDC_AD_BROWSER = 1013,
};

// The system-menu commands: the About box, the window for many files.
enum : unsigned { IDM_ABOUTBOX = 0x0010, IDM_BATCHREPLACE = 0x0020 };

// The string resource `id` (UTF-8), empty when there is none.
std::string LoadResourceString(int id);
