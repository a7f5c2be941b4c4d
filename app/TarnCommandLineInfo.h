// CTarnCommandLineInfo: what "tarn [FILE]" and "tarn --folder [DIR]" ask for.
#pragma once

#include "platform/CommandLineInfo.h"

// Tarn's command line: "tarn [FILE]" opens the dialog (FILE fills both file
// fields); "tarn --folder [DIR]" opens the window for many files instead
// (DIR fills its folder field).
class CTarnCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const std::string& param, bool flag, bool last) override;

    bool m_bFolder = false;
};
