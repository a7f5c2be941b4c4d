// DialogTemplates: the control tables of the main dialog and the About box, in dialog units.
#pragma once

#include <string>

#include "platform/DialogTemplate.h"
#include "platform/Rect.h"

// The main dialog's two groups, in dialog units: a file dropped on either
// goes to that group's file field.
inline constexpr CRect kReplaceGroupBox{7, 7, 7 + 333, 7 + 87};
inline constexpr CRect kAppendGroupBox{7, 101, 7 + 333, 101 + 81};

// The main dialog IDD_MAIN_DIALOG and the About box IDD_ABOUTBOX.
const DialogTemplate& MainDialogTemplate();
const DialogTemplate& AboutBoxTemplate();

// The vendor site's base address as the dialogs show it: without its trailing
// "/" (UTF-8).
std::string SiteAddressForDisplay();

// The maker's notice and contact address in the About box (UTF-8).
inline constexpr char kMakerNotice[] = "版权所有 (C) 2024 Tarn 开发组";
inline constexpr char kMakerEmail[] = "dev@tarn.example";
