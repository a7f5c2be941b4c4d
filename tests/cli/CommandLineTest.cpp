// cli::CommandLine::parse in process: short options bundled with a value, and
// the words of its refusals, where the end-to-end cases do not reach.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "cli/UsageError.h"

namespace {

// What a parse set, in a few words, or the refusal's text.
std::string parsed(const std::vector<std::string>& args)
{
    // The parse runs inside a try, so a refusal comes back as its message text and each case
    // compares a single string.
    try {
        const cli::CommandLine cl = cli::CommandLine::parse(args);
        // Help returns at once and reports no flags or operands; for example, "-nh --bogus" yields
        // just "help".
        if (cl.action == cli::CommandLine::Action::Help)
            return "help";
        std::string what = "run";
        what += cl.recursive ? " -r" : "";
        what += cl.dryRun ? " -n" : "";
        what += cl.regex ? " -E" : "";
        what += cl.verbose ? " -v" : "";
        // A jobs value of zero is left out, so "jobs=" appears only when a value was set; "-rnj4"
        // adds " jobs=4".
        what += cl.jobs != 0 ? " jobs=" + std::to_string(cl.jobs) : "";
        what += cl.backupSuffix ? " backup=" + *cl.backupSuffix : "";
        // Empty operands add nothing, so only the operands the command filled show, always in the
        // order file, find, replace, content.
        for (const std::string& operand : {cl.file, cl.find, cl.replace, cl.content})
            what += operand.empty() ? "" : " " + operand;
        // Paths come last, after the named operands, in the order the parse kept them.
        for (const std::string& path : cl.paths)
            what += " " + path;
        return what;
    } catch (const cli::UsageError& e) {
        // The UsageError's text is returned as it stands, so each expected string in the table
        // must match it word for word.
        return e.what();
    }
}

// Each row gives the arguments and either the summary parsed() builds or the exact refusal text.
TEST(CommandLine, ShortOptionsAndRefusals)
{
    // This is the shared tail of the unknown-option refusals for replace; the append row spells
    // out its own.
    const std::string forReplace = " for replace (put -- before a text or path that starts with '-')";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"a letter's value is the rest of the bundle", {"replace", "-rnj4", "a", "b", "p"}, "run -r -n jobs=4 a b p"},
        {"or the next argument", {"replace", "-rEj", "8", "a", "b"}, "run -r -E jobs=8 a b"},
        {"a value given with = or apart", {"replace", "-r", "--jobs", "3", "--backup=.o", "a", "b"},
         "run -r jobs=3 backup=.o a b"},
        {"--backup alone takes ~", {"replace", "f", "a", "b", "--backup"}, "run backup=~ f a b"},
        {"help answers before what follows", {"replace", "-nh", "--bogus"}, "help"},
        {"an unknown letter names the bundle", {"replace", "-nx", "f", "a", "b"}, "unknown option '-nx'" + forReplace},
        {"a letter without its value", {"replace", "f", "a", "b", "-rj"}, "unknown option '-rj'" + forReplace},
        {"a long option without its value", {"replace", "f", "a", "b", "--jobs"}, "--jobs takes a value"},
        {"a value for an option that takes none", {"replace", "--dry-run=yes", "f", "a", "b"},
         "unknown option '--dry-run=yes'" + forReplace},
        {"a letter of the many-file form without -r", {"replace", "-nv", "f", "a", "b"},
         "--verbose is for the many-file form (-r)"},
        {"named as spelled", {"replace", "-j4", "f", "a", "b"}, "--jobs=4 is for the many-file form (-r)"},
        {"a bad value before a missing -r", {"replace", "-j0", "f", "a", "b"},
         "--jobs takes a number from 1 to 1024, not '0'"},
        {"an option of the other command", {"append", "--backup", "f", "a"},
         "unknown option '--backup' for append (put -- before a text or path that starts with '-')"},
    };
    // SCOPED_TRACE puts the row's description into any failure, since the rows are not separate
    // tests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed(c.args), c.expected);
    }
}

} // namespace
