#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CommandLineInfo.h"
#include "platform/WinApp.h"

namespace {

TEST(CommandLine, TheFirstArgumentThatIsNoOptionNamesTheFile)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string file;
    } cases[] = {
        {"nothing", {}, ""},
        {"a file", {"/home/u/a.txt"}, "/home/u/a.txt"},
        {"a relative name", {"a.txt"}, "a.txt"},
        {"a Chinese name, bytes as given", {"/tmp/\xE6\x96\x87.txt"}, "/tmp/\xE6\x96\x87.txt"},
        {"options are no files", {"-x", "--flag", "b.txt"}, "b.txt"},
        {"after -- a name may start with -", {"--", "-a.txt"}, "-a.txt"},
        {"the first of two", {"a.txt", "b.txt"}, "a.txt"},
        {"a file address", {"file:///tmp/a%20b.txt"}, "/tmp/a b.txt"},
        {"a lone - is a name", {"-"}, "-"},
    };
    CWinApp app;
    for (const auto& c : cases) {
        app.m_arguments = c.arguments;
        // A fresh CCommandLineInfo for each case, so a name from an earlier case cannot carry
        // over.
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_strFileName, c.file) << c.name;
    }
}

} // namespace
