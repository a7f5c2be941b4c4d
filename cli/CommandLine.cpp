#include "cli/CommandLine.h"

#include <cstddef>

#include "cli/UsageError.h"

namespace cli {

namespace {

const char kUsage[] =
    "Usage:\n"
    "  tarn-cli replace [--match-case] [--encoding=E] [--] FILE FIND REPLACE\n"
    "  tarn-cli append  [--match-case] [--if-absent] [--encoding=E] [--] FILE CONTENT\n"
    "  tarn-cli --help | --version\n"
    "\n"
    "replace  rewrites FILE with every occurrence of FIND replaced by REPLACE,\n"
    "         line by line, and prints the number of replacements.\n"
    "append   appends CONTENT as a new line at the end of FILE (created when\n"
    "         missing); with --if-absent, only when no line of FILE equals it.\n"
    "\n"
    "  --match-case  letter case must match (otherwise it is ignored)\n"
    "  --if-absent   append only when CONTENT is not yet a line of FILE\n"
    "  --encoding=E  read and write FILE in E: auto (the default), gbk, gb18030\n"
    "                or utf-8; a file whose bytes are not valid in E is refused\n"
    "  --            ends the options (for a text that starts with '-')\n"
    "\n"
    "FILE is named as it stands and read and written in its own encoding. With\n"
    "auto: UTF-8 when it starts with a UTF-8 byte-order mark or its text is\n"
    "UTF-8; otherwise code page 936 (GBK), where GB18030's four-byte characters\n"
    "count as characters too. A file of ASCII bytes only is taken as GBK. A\n"
    "rewritten GBK file has CR LF line ends; a UTF-8 file keeps its own. FIND,\n"
    "REPLACE and CONTENT are converted from the locale's character set into the\n"
    "file's encoding; in the C or POSIX locale they are taken as bytes as they\n"
    "stand.\n"
    "\n"
    "Exit status: 0 replaced or appended, 1 nothing found or not appended,\n"
    "2 a failure (the file is then unchanged).\n";

textops::EncodingChoice parseEncoding(const std::string& name)
{
    std::string lower;
    for (char c : name)
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (lower == "auto")
        return textops::EncodingChoice::Auto;
    if (lower == "gbk" || lower == "cp936")
        return textops::EncodingChoice::Gbk;
    if (lower == "gb18030")
        return textops::EncodingChoice::Gb18030;
    if (lower == "utf-8" || lower == "utf8")
        return textops::EncodingChoice::Utf8;
    throw UsageError("unknown encoding '" + name + "' (auto, gbk, gb18030 or utf-8)");
}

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
        else if (opt.rfind("--encoding=", 0) == 0)
            cl.encoding = parseEncoding(opt.substr(11));
        else if (opt == "--encoding" && i + 1 < args.size())
            cl.encoding = parseEncoding(args[++i]);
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
