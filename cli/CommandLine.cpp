#include "cli/CommandLine.h"

#include <cstddef>

#include "cli/UsageError.h"

namespace cli {

namespace {

const char kUsage[] =
    "Usage:\n"
    "  tarn-cli replace [--match-case] [--] FILE FIND REPLACE\n"
    "  tarn-cli append  [--match-case] [--if-absent] [--] FILE CONTENT\n"
    "  tarn-cli --help | --version\n"
    "\n"
    "replace  rewrites FILE with every occurrence of FIND replaced by REPLACE,\n"
    "         line by line, and prints the number of replacements.\n"
    "append   appends CONTENT as a new line at the end of FILE (created when\n"
    "         missing); with --if-absent, only when no line of FILE equals it.\n"
    "\n"
    "  --match-case  letter case must match (otherwise it is ignored)\n"
    "  --if-absent   append only when CONTENT is not yet a line of FILE\n"
    "  --            ends the options (for a text that starts with '-')\n"
    "\n"
    "FILE is a code-page 936 (GBK) text file with CR LF line ends; it is named as\n"
    "it stands. FIND, REPLACE and CONTENT are converted from the locale's character\n"
    "set to GBK; in the C or POSIX locale they are taken as bytes as they stand.\n"
    "\n"
    "Exit status: 0 replaced or appended, 1 nothing found or not appended,\n"
    "2 a failure (the file is then unchanged).\n";

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

} // namespace

const char* usageText()
{
    return kUsage;
}

CommandLine CommandLine::parse(const std::vector<std::string>& args)
{
    CommandLine cl;
    if (args.empty())
        throw UsageError("no command given");

    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        cl.action = Action::Help;
        return cl;
    }
    if (command == "--version") {
        cl.action = Action::Version;
        return cl;
    }
    if (command == "replace")
        cl.action = Action::Replace;
    else if (command == "append")
        cl.action = Action::Append;
    else
        throw UsageError("unknown command '" + command + "'");

    std::size_t i = 1;
    for (; i < args.size() && isOption(args[i]); ++i) {
        const std::string& opt = args[i];
        if (opt == "--") {
            ++i;
            break;
        }
        if (opt == "--help" || opt == "-h") {
            cl.action = Action::Help;
            return cl;
        }
        if (opt == "--match-case")
            cl.matchCase = true;
        else if (opt == "--if-absent" && cl.action == Action::Append)
            cl.ifAbsent = true;
        else
            throw UsageError("unknown option '" + opt + "' for " + command);
    }

    const std::size_t wanted = cl.action == Action::Replace ? 3 : 2;
    const std::size_t given = args.size() - i;
    if (given != wanted)
        throw UsageError(command + " takes " + std::to_string(wanted) + " operands, " + std::to_string(given) + " given");

    cl.file = args[i];
    if (cl.action == Action::Replace) {
        cl.find = args[i + 1];
        cl.replace = args[i + 2];
    } else {
        cl.content = args[i + 1];
    }
    return cl;
}

} // namespace cli
