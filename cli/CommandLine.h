#pragma once

#include <string>
#include <vector>

#include "textops/FileOptions.h"

namespace cli {

// What the command line asks for:
//     tarn-cli replace [--match-case] [--encoding=E] [--] FILE FIND REPLACE
//     tarn-cli append  [--match-case] [--if-absent] [--encoding=E] [--] FILE CONTENT
//     tarn-cli --help | --version
// Options stand between the command and the first operand; "--" ends them, so
// that a text starting with '-' can be passed.
struct CommandLine {
    enum class Action { Help, Version, Replace, Append };

    Action action = Action::Help;
    bool matchCase = false;
    bool ifAbsent = false;
    textops::EncodingChoice encoding = textops::EncodingChoice::Auto;
    // Operands exactly as given: the file name is used as it stands, the texts
    // are still in the locale's character set.
    std::string file;
    std::string find;    // replace
    std::string replace; // replace
    std::string content; // append

    // Parses the arguments after the program name; throws UsageError.
    static CommandLine parse(const std::vector<std::string>& args);
};

// The help text, in ASCII.
const char* usageText();

} // namespace cli
