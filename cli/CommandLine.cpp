/*
 * Turns the arguments after the program name into a CommandLine. parse reads the command word,
 * then walks the rest once: plain arguments, a lone "-" and all after "--" become operands. A
 * short bundle is rewritten into long forms by expandShort, and each long form is found by
 * findOption, given its value by valueOf and applied through its row's set function, which may
 * throw UsageError from the value parsers. kOptions is the only list of options the parser knows.
 * After the walk come the checks between options, then the operands are split into texts and paths
 * for -r, or into FILE and texts with a missing FILE taken as "-".
 */
#include "cli/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "batch/GlobCheck.h"
#include "batch/QuotedName.h"
#include "cli/UsageError.h"

namespace cli {

namespace {

// The help text that usageText returns. It is a literal of its own and is not built from kOptions,
// so a changed option needs its line here as well as its row.
const char kUsage[] =
    "Usage:\n"
    "  tarn-cli replace [-i] [-E [-U]] [--encoding=E] [--] FILE FIND REPLACE\n"
    "  tarn-cli append  [-i] [--if-absent] [--encoding=E] [--] FILE CONTENT\n"
    "  tarn-cli replace [OPTIONS] [--] FIND REPLACE < IN > OUT   (a filter)\n"
    "  tarn-cli replace -r [OPTIONS] [--] FIND REPLACE [PATH...]\n"
    "  tarn-cli append  -r [OPTIONS] [--] CONTENT [PATH...]\n"
    "  tarn-cli --help | --version\n"
    "\n"
    "Options may come before, between or after the operands; only '--' ends\n"
    "them. A lone '-' is an operand (a text named '-', or as FILE standard input).\n"
    "\n"
    "A filter: with FILE '-', or without FILE when standard input is not a\n"
    "terminal (as sed and sd read it), standard input is edited as a file is (its\n"
    "encoding found from its bytes) and the result written to standard output;\n"
    "the count and any failure go to stderr, and a failure writes no result. A\n"
    "file named '-' is ./-. -n and --backup do not go with a filter.\n"
    "\n"
    "replace  rewrites FILE with every occurrence of FIND replaced by REPLACE,\n"
    "         line by line, and prints the number of replacements.\n"
    "append   appends CONTENT as a new line at the end of FILE (created when\n"
    "         missing); with --if-absent, only when no line of FILE equals it.\n"
    "\n"
    "  -i, --ignore-case  letter case is ignored (Unicode's case rules: full-width,\n"
    "                   Greek and Cyrillic letters too); by default it must match\n"
    "  --match-case     letter case must match (the default)\n"
    "  --max-count=N    at most N replacements in each file, the first ones\n"
    "  -w, --word       FIND only as a whole word: not next to a letter (of any\n"
    "                   script: a Chinese character is one), a digit or '_'\n"
    "  -E, --regex      FIND is a regular expression (PCRE2's syntax, Unicode's\n"
    "                   rules) and REPLACE may name its groups; see below\n"
    "  -U, --multiline  with -E: the whole file is one text, so that a match may\n"
    "                   span lines; the file is then held in memory, and a file\n"
    "                   over 256 MiB is refused\n"
    "  --if-absent      append only when CONTENT is not yet a line of FILE\n"
    "  --encoding=E     read and write FILE in E: auto (the default), gbk, gb18030,\n"
    "                   utf-8, utf-16le or utf-16be; a file whose bytes are not\n"
    "                   valid in E is refused\n"
    "  -n, --dry-run    change nothing; show what would change as a unified diff\n"
    "                   (with the same counts as a real run)\n"
    "  --backup[=SUFFIX]  keep the old content of each rewritten file beside it as\n"
    "                   FILE plus SUFFIX (default \"~\"); replace only\n"
    "  --json           what the run does as JSON lines on stdout, for programs:\n"
    "                   each file begun, each changed line, done, skipped or\n"
    "                   failed, then a summary (the manual gives the schema)\n"
    "  --color=WHEN     colour the diff: auto (when stdout is a terminal), always\n"
    "                   or never\n"
    "  --               ends the options: what follows is a file, a text or a path,\n"
    "                   even when it starts with '-'\n"
    "\n"
    "Many files (-r): FIND and REPLACE (or CONTENT) come first, then any number\n"
    "of files and folders (the current folder when none is named). Folders are\n"
    "searched through; each file is its own operation, as in the one-file form.\n"
    "  -r, --recursive  the many-file form\n"
    "  --include=GLOB   only files whose name matches GLOB (may be repeated)\n"
    "  --exclude=GLOB   leave out files and folders whose name matches GLOB (may\n"
    "                   be repeated); a GLOB with a '/' is matched against the\n"
    "                   path below the folder named\n"
    "  --hidden         also files and folders whose name starts with '.'\n"
    "  --no-ignore      also what the ignore rules of a git work tree ignore\n"
    "  -L, --follow     follow symbolic links found in folders\n"
    "  -a, --text       also files that look binary (a NUL byte in the first\n"
    "                   32 KiB)\n"
    "  -j, --jobs=N     N files at once (default: 8 a core, at most 64: most of\n"
    "                   a file's time is spent waiting for the disk)\n"
    "  -v, --verbose    also name the files left alone, skipped, or without a match\n"
    "  --files-from=LIST  exactly the files LIST names, one a line ('-': standard\n"
    "                   input); no folder is walked and no PATH is given\n"
    "  -0, --null       the names of LIST end with a NUL byte (git ls-files -z,\n"
    "                   find -print0), so that any name can be given\n"
    "  --glob-case-insensitive  --include and --exclude ignore letter case\n"
    "Paths named on the command line are always taken (links followed); inside\n"
    "folders, links are not followed, and .git, binary, unreadable and\n"
    "special files are skipped and counted by reason, as are hidden files and\n"
    "what git ignores. Output is in path order; a summary line closes it.\n"
    "\n"
    "FILE is named as it stands and read and written in its own encoding. With\n"
    "auto: UTF-16 when it starts with a UTF-16 byte-order mark or is plainly\n"
    "UTF-16 (see the manual); UTF-8 when it starts with a UTF-8 byte-order mark\n"
    "or its text is UTF-8; otherwise code page 936 (GBK), where GB18030's\n"
    "four-byte characters\n"
    "count as characters too. A file of ASCII bytes only takes the locale's\n"
    "character set (UTF-8 in a UTF-8 locale, else GBK). Every\n"
    "line keeps its line end (LF, CR LF or CR); an append writes the file's own\n"
    "(CR LF in a GBK file that has none, LF in a UTF-8 one). FIND, REPLACE and\n"
    "CONTENT are converted from the locale's character set into the file's\n"
    "encoding; in the C or POSIX locale they are taken as bytes as they stand.\n"
    "\n"
    "Regular expressions (-E): case matters unless -i (then Unicode's case\n"
    "rules: Greek, Cyrillic and full-width letters too). Line by line, a\n"
    "match never spans a line end, and ^ and $ match at the start and end of\n"
    "each line. With -U the whole file is the text: '.' still stops at a line\n"
    "end unless the pattern says (?s), \\R matches any line end, \\A and \\z the\n"
    "file's start and end. Each match is replaced once, left to right.\n"
    "GBK and GB18030 files are matched through UTF-8, whole characters only;\n"
    "bytes that are no character are never matched and stay as they are. In\n"
    "REPLACE: $1 or ${1} a group, $name or ${name} a named group, $0 the whole\n"
    "match, $$ a dollar sign, \\n \\r \\t \\\\ a line feed, carriage return, tab,\n"
    "backslash, \\xNN and \\u{N} the character U+00NN or U+N, and \\U or \\L\n"
    "upper or lower case up to \\E. A group the\n"
    "pattern does not have, or a pattern that does not compile, is refused\n"
    "before any file is touched. Matching is bounded (backtracking, nesting, and\n"
    "time: a minute for each file, plus a second for each 16 MiB of it); a file\n"
    "that reaches a bound is named and left unchanged. Examples:\n"
    "  tarn-cli replace -E f.txt '(\\w+)@(\\w+)' '$2 at $1'      a capture group\n"
    "  tarn-cli replace -E f.txt 'error: (\\w+)' 'ERROR: \\U$1'  to upper case\n"
    "  tarn-cli replace -E -U f.txt 'BEGIN\\R.*\\REND' 'BLOCK'  across lines\n"
    "\n"
    "Exit status: 0 replaced or appended (in every file, for many: something was\n"
    "and nothing failed), 1 nothing found or not appended, 2 a failure (that file\n"
    "is then unchanged; for many files: any file failed).\n";

// A file-name pattern with a slip (a '[' without its ']', which fnmatch(3)
// takes as itself) is refused before any file is looked at.
const std::string& checkedGlob(const char* option, const std::string& glob)
{
    // globProblem names what is wrong with the pattern and globProblemText words it; an empty text
    // means the pattern is taken, and the caller stores a copy of the returned reference.
    const std::string problem = batch::globProblemText(batch::globProblem(glob));
    if (problem.empty())
        return glob;
    // The pattern is shown between single quotes when quotedName returns it unchanged; when
    // quotedName changed it, its quoted form is shown without added quotes.
    const std::string quoted = batch::quotedName(glob);
    throw UsageError(std::string(option) + " " + (quoted == glob ? "'" + glob + "'" : quoted) +
                     " is not a file-name pattern: " + problem + " (\\[ stands for a '[' itself)");
}

// A count of 0 or more, as written in decimal.
std::int64_t parseCount(const char* option, const std::string& text)
{
    std::int64_t n = 0;
    // At most 18 digits: the largest, 999,999,999,999,999,999, is below the int64 maximum of about
    // 9.22e18, so n cannot overflow. An empty text is refused too.
    bool ok = !text.empty() && text.size() <= 18;
    for (char c : text) {
        ok = ok && c >= '0' && c <= '9';
        // n is built even past a non-digit, but its value is then never returned, as ok has turned
        // false. For "12": 0*10+1 = 1, then 1*10+2 = 12.
        n = n * 10 + (c - '0');
    }
    // A sign is no digit, so "-1" is refused: the negative maxCount that means all can come only
    // from the default.
    if (!ok)
        throw UsageError(std::string(option) + " takes a number of 0 or more, not '" + batch::quotedName(text) + "'");
    return n;
}

textops::EncodingChoice parseEncoding(const std::string& name)
{
    // Only ASCII letters are lowered, so "UTF-8", "Utf8" and "utf8" all give Utf8, and any other
    // byte is compared as it stands. Each encoding but auto and gb18030 has a spelling with and
    // without its hyphen, and cp936 is another name for gbk.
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
    if (lower == "utf-16le" || lower == "utf16le")
        return textops::EncodingChoice::Utf16Le;
    if (lower == "utf-16be" || lower == "utf16be")
        return textops::EncodingChoice::Utf16Be;
    throw UsageError("unknown encoding '" + batch::quotedName(name) + "' (auto, gbk, gb18030, utf-8, utf-16le or utf-16be)");
}

CommandLine::Color parseColor(const std::string& when)
{
    // Unlike --encoding, the value is matched with its case: "Always" is refused.
    if (when == "auto")
        return CommandLine::Color::Auto;
    if (when == "always")
        return CommandLine::Color::Always;
    if (when == "never")
        return CommandLine::Color::Never;
    throw UsageError("unknown --color '" + batch::quotedName(when) + "' (auto, always or never)");
}

unsigned parseJobs(const std::string& n)
{
    char* end = nullptr;
    // n.empty() is tested first on both lines, so end, still null for an empty text, is never
    // read.
    const unsigned long v = n.empty() ? 0 : std::strtoul(n.c_str(), &end, 10);
    // strtoul stops at the first non-digit, so "4x" leaves end on 'x' and is refused. "0" and
    // "2000" fall outside 1 to 1024. A leading '-' is refused by itself, since strtoul would
    // accept it and wrap the value.
    if (n.empty() || *end != '\0' || v < 1 || v > 1024 || n[0] == '-')
        throw UsageError("--jobs takes a number from 1 to 1024, not '" + batch::quotedName(n) + "'");
    return static_cast<unsigned>(v);
}

// The suffix of a backup: it goes beside the file, so a suffix that names
// another folder, or none, would put it elsewhere or over the file.
void setBackup(CommandLine& cl, const std::string& suffix)
{
    // Also reached with the implied "~" of a lone --backup; "--backup=" gives an empty suffix and
    // is refused here.
    if (suffix.empty() || suffix.find('/') != std::string::npos)
        throw UsageError("--backup takes a suffix without '/', not '" + batch::quotedName(suffix) + "'");
    cl.backupSuffix = suffix;
}

// How an option takes a value: not at all; always (--name=V or --name V, and
// -xV or -x V for its letter); or only as --name=V, `implied` when alone.
enum class Value { None, Required, Optional };
// The commands that take an option; any other finds it unknown.
enum class Commands { Both, Replace, Append };

// One option. A new one is a row of kOptions and a line of the help text.
struct Option {
    const char* name;          // "--name"
    char letter = '\0';        // the short form's letter, if any
    // How valueOf finds the value. In a bundle only Value::Required takes one; any other letter
    // stands alone.
    Value value = Value::None;
    // findOption answers null for a row whose command is not the one given, so the option reads as
    // unknown for that command.
    Commands commands = Commands::Both;
    bool manyFileOnly = false; // refused without -r
    // Called with the value valueOf gives, empty for Value::None; it stores into cl, or throws
    // UsageError from a parser.
    void (*set)(CommandLine& cl, const std::string& value) = nullptr;
    // Read only for Value::Optional, and only when no '=' was written.
    const char* implied = nullptr; // Value::Optional: the value of the option alone
};

// Each name and each letter stands in one row only, so the first row find_if meets is the only row
// that matches. --version has no row and is known only as the command word.
const Option kOptions[] = {
    {.name = "--help", .letter = 'h',
     .set = [](CommandLine& cl, const std::string&) { cl.action = CommandLine::Action::Help; }},
    {.name = "--match-case",
     .set = [](CommandLine& cl, const std::string&) { cl.matchCase = true; }},
    {.name = "--ignore-case", .letter = 'i',
     .set = [](CommandLine& cl, const std::string&) { cl.matchCase = false; }},
    {.name = "--max-count", .value = Value::Required, .commands = Commands::Replace,
     .set = [](CommandLine& cl, const std::string& v) { cl.maxCount = parseCount("--max-count", v); }},
    {.name = "--word", .letter = 'w', .commands = Commands::Replace,
     .set = [](CommandLine& cl, const std::string&) { cl.word = true; }},
    {.name = "--regex", .letter = 'E', .commands = Commands::Replace,
     .set = [](CommandLine& cl, const std::string&) { cl.regex = true; }},
    {.name = "--multiline", .letter = 'U', .commands = Commands::Replace,
     .set = [](CommandLine& cl, const std::string&) { cl.multiline = true; }},
    {.name = "--if-absent", .commands = Commands::Append,
     .set = [](CommandLine& cl, const std::string&) { cl.ifAbsent = true; }},
    {.name = "--encoding", .value = Value::Required,
     .set = [](CommandLine& cl, const std::string& v) { cl.encoding = parseEncoding(v); }},
    {.name = "--dry-run", .letter = 'n',
     .set = [](CommandLine& cl, const std::string&) { cl.dryRun = true; }},
    {.name = "--backup", .value = Value::Optional, .commands = Commands::Replace,
     .set = setBackup, .implied = "~"},
    {.name = "--json",
     .set = [](CommandLine& cl, const std::string&) { cl.json = true; }},
    {.name = "--color", .value = Value::Required,
     .set = [](CommandLine& cl, const std::string& v) { cl.color = parseColor(v); }},
    {.name = "--recursive", .letter = 'r',
     .set = [](CommandLine& cl, const std::string&) { cl.recursive = true; }},
    {.name = "--include", .value = Value::Required, .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string& v) { cl.selection.includes.push_back(checkedGlob("--include", v)); }},
    {.name = "--exclude", .value = Value::Required, .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string& v) { cl.selection.excludes.push_back(checkedGlob("--exclude", v)); }},
    {.name = "--hidden", .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.selection.hidden = true; }},
    {.name = "--no-ignore", .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.selection.noIgnore = true; }},
    {.name = "--follow", .letter = 'L', .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.selection.follow = true; }},
    {.name = "--text", .letter = 'a', .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.selection.binaryAsText = true; }},
    {.name = "--jobs", .letter = 'j', .value = Value::Required, .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string& v) { cl.jobs = parseJobs(v); }},
    {.name = "--files-from", .value = Value::Required, .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string& v) { cl.filesFrom = v; }},
    {.name = "--null", .letter = '0', .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.nullSeparated = true; }},
    {.name = "--glob-case-insensitive", .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.selection.globsIgnoreCase = true; }},
    {.name = "--verbose", .letter = 'v', .manyFileOnly = true,
     .set = [](CommandLine& cl, const std::string&) { cl.verbose = true; }},
};

bool isOption(const std::string& arg)
{
    // A lone "-" is one character long and so an operand. "--" passes here, and parse handles it.
    // "-5" counts as an option and ends as unknown, whose message points to "--".
    return arg.size() > 1 && arg[0] == '-';
}

// Short options may be bundled ("-rnv"); one that takes a value takes the rest
// of the bundle, or the next argument. Returns the long forms, one for each;
// nothing when a letter is unknown or a value is missing.
std::optional<std::vector<std::string>> expandShort(const std::string& arg, const std::vector<std::string>& args,
                                                    std::size_t& i)
{
    std::vector<std::string> longForms;
    // Walks the letters after the '-': "-rnv" gives --recursive, --dry-run and --verbose, in that
    // order.
    for (std::size_t k = 1; k < arg.size(); ++k) {
        // Rows without a letter are passed over, so a NUL byte in the argument cannot match them.
        const Option* option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                            [&](const Option& o) { return o.letter != '\0' && o.letter == arg[k]; });
        if (option == std::end(kOptions))
            return std::nullopt;
        // Letters without a value stand side by side in the bundle. --backup, the only
        // Value::Optional row, has no letter, so each letter found here is None or Required.
        if (option->value != Value::Required) {
            longForms.push_back(option->name);
            continue;
        }
        // A value takes the rest of the bundle or the next argument: "-j4" gives "--jobs=4", and
        // "-rj 4" gives --recursive and "--jobs=4", with i moved past "4" so parse does not take
        // it as an operand. A lone "-j" at the end gives nothing, reported as an unknown option.
        if (k + 1 < arg.size())
            longForms.push_back(std::string(option->name) + "=" + arg.substr(k + 1));
        else if (i + 1 < args.size())
            longForms.push_back(std::string(option->name) + "=" + args[++i]);
        else
            return std::nullopt;
        // The value used up the rest of the bundle, so no letter after it is read as an option.
        break;
    }
    return longForms;
}

// The row for `opt` ("--name" or "--name=VALUE") when `action` takes it as written.
const Option* findOption(const std::string& opt, CommandLine::Action action)
{
    // The name is all before the first '=', or the whole text when there is none.
    const std::string name = opt.substr(0, opt.find('='));
    const Option* option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                        [&](const Option& o) { return name == o.name; });
    // A value given with '=' to an option that takes none is refused: "--json=yes" reads as
    // unknown.
    if (option == std::end(kOptions) || (name.size() < opt.size() && option->value == Value::None))
        return nullptr;
    // A row for one command only is refused for the other: "--if-absent" under replace is unknown
    // there.
    if ((option->commands == Commands::Replace && action != CommandLine::Action::Replace) ||
        (option->commands == Commands::Append && action != CommandLine::Action::Append))
        return nullptr;
    return option;
}

// The value `opt` gives `option`: after its '=', else the implied one, else
// the next argument (for an option that takes none, nothing).
std::string valueOf(const Option& option, const std::string& opt, const std::vector<std::string>& args,
                    std::size_t& i)
{
    const std::size_t equals = opt.find('=');
    // "--backup=.bak" gives ".bak"; "--color=" gives an empty value, which the parser then judges.
    if (equals != std::string::npos)
        return opt.substr(equals + 1);
    // An Optional option never takes the next argument: "--backup .bak" gives "~" and leaves
    // ".bak" as an operand.
    if (option.value == Value::Optional)
        return option.implied;
    if (option.value == Value::None)
        return {};
    // A Required value missing at the end of the arguments, as with a last "--color", is refused.
    // Otherwise i moves past the value so parse skips it.
    if (i + 1 >= args.size())
        throw UsageError(opt + " takes a value");
    return args[++i];
}

} // namespace

const char* usageText()
{
    return kUsage;
}

bool colorWanted(CommandLine::Color color)
{
    // always and never decide without looking at stdout or the environment.
    if (color != CommandLine::Color::Auto)
        return color == CommandLine::Color::Always;
    // Read at each call; a NO_COLOR set to an empty text counts as not set.
    const char* noColor = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) == 1 && (noColor == nullptr || *noColor == '\0') &&
           (term == nullptr || std::string(term) != "dumb");
}

bool diffForReading(CommandLine::Color color)
{
    // True also with --color=never when stdout is a terminal, and with --color=always when stdout
    // is a pipe or file. Only a stdout that is no terminal, with no colour wanted, gets the file's
    // own bytes.
    return colorWanted(color) || ::isatty(STDOUT_FILENO) == 1;
}

CommandLine CommandLine::parse(const std::vector<std::string>& args)
{
    CommandLine cl;
    // An empty list is refused before any field is read, so the default action Help is never
    // returned for it.
    if (args.empty())
        throw UsageError("no command given");

    const std::string& command = args[0];
    // -h and --help as the command word answer before any command is known. --version is known
    // only here, as no row of kOptions names it, so "replace --version" is an unknown option.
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
        throw UsageError("unknown command '" + batch::quotedName(command) + "'");

    // Options that only the many-file form knows, for the message when -r is missing.
    std::string manyFileOption;
    // Options may stand anywhere, before, between or after the operands, as
    // GNU tools take them; "--" ends them, and a lone "-" is an operand.
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // Builds the error for the caller to throw. It names a bundle that expandShort could not read
    // as written, and otherwise the long form, even one made from a letter: "-w" under append is
    // reported as "--word".
    auto unknownOption = [&](const std::string& what) {
        return UsageError("unknown option '" + batch::quotedName(what) + "' for " + command +
                          " (put -- before a text or path that starts with '-')");
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" every argument is an operand, a second "--" among them.
        if (optionsEnded || !isOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::vector<std::string> opts{arg};
        // A single '-' starts a bundle of letters; expandShort may move i past a value it took.
        if (arg[1] != '-') {
            auto longForms = expandShort(arg, args, i);
            if (!longForms)
                throw unknownOption(arg);
            opts = std::move(*longForms);
        }
        for (const std::string& opt : opts) {
            const Option* option = findOption(opt, cl.action);
            if (option == nullptr)
                throw unknownOption(opt);
            // Each option is applied as it comes, so of two that set the same field the later wins
            // ("-i --match-case" matches case). --include and --exclude add to their lists
            // instead.
            option->set(cl, valueOf(*option, opt, args, i));
            // --help answers at once: what follows is not looked at.
            if (cl.action == Action::Help)
                return cl;
            // Keeps the first many-file option in its long form ("-j4" is kept as "--jobs=4"). It
            // is judged only after the walk, so -r may come after it.
            if (option->manyFileOnly && manyFileOption.empty())
                manyFileOption = opt;
        }
    }
    // Also judged after the walk, so -U and -E may come in either order.
    if (cl.multiline && !cl.regex)
        throw UsageError("-U (--multiline) is for regular expressions: add -E");
    if (!cl.recursive && !manyFileOption.empty())
        throw UsageError(manyFileOption + " is for the many-file form (-r)");

    const std::size_t given = operands.size();
    if (cl.recursive) {
        // Replace takes FIND and REPLACE, append takes CONTENT; the operands after them are paths.
        const std::size_t texts = cl.action == Action::Replace ? 2 : 1;
        // For "replace -r a" the message is "replace -r takes 2 texts and then paths, 1 operand
        // given".
        if (given < texts)
            throw UsageError(command + " -r takes " + std::to_string(texts) + " text" + (texts > 1 ? "s" : "") +
                             " and then paths, " + std::to_string(given) + " operand" + (given == 1 ? "" : "s") +
                             " given");
        if (cl.action == Action::Replace) {
            cl.find = operands[0];
            cl.replace = operands[1];
        } else {
            cl.content = operands[0];
        }
        // No paths is kept as an empty list, which stands for the current folder.
        cl.paths.assign(operands.begin() + static_cast<std::ptrdiff_t>(texts), operands.end());
        if (cl.filesFrom && !cl.paths.empty())
            throw UsageError("--files-from names the files: no PATH operand goes with it");
        // -0 is refused here only: in the one-file form it is already refused as a many-file
        // option.
        if (cl.nullSeparated && !cl.filesFrom)
            throw UsageError("-0 (--null) is for the names of --files-from");
        return cl;
    }

    // The count includes FILE: 3 for replace, 2 for append.
    const std::size_t wanted = cl.action == Action::Replace ? 3 : 2;
    // Without FILE the texts alone: a filter of standard input (which the
    // caller refuses when that is a terminal), as sed and sd take it.
    if (given + 1 == wanted) {
        // "replace a b" becomes FILE "-", FIND "a" and REPLACE "b", with fileImplied set.
        operands.insert(operands.begin(), "-");
        cl.fileImplied = true;
    } else if (given != wanted) {
        // Any other count is refused: "replace a" gives "replace takes 3 operands, 1 given",
        // counting FILE even though it may be left out.
        throw UsageError(command + " takes " + std::to_string(wanted) + " operands, " + std::to_string(given) +
                         " given");
    }

    cl.file = operands[0];
    if (cl.action == Action::Replace) {
        cl.find = operands[1];
        cl.replace = operands[2];
    } else {
        cl.content = operands[1];
    }
    // Both an explicit "-" and an implied one land here; -n and --backup are judged only now, once
    // FILE is known.
    if (cl.file == "-") {
        if (cl.dryRun)
            throw UsageError("a filter (FILE '-', or none) writes its result to standard output: -n does not go with it");
        if (cl.backupSuffix)
            throw UsageError("a filter (FILE '-', or none) keeps no file: --backup does not go with it");
    }
    return cl;
}

} // namespace cli
