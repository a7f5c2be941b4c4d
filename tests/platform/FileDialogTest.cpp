#include <gtest/gtest.h>

#include "FileDialog.h"

namespace {

TEST(FileDialog, FilterPairsBecomeQtNameFilters)
{
    EXPECT_EQ(platform::qtNameFilters("All Files (*.*)|*.*||"), QStringList{QStringLiteral("All Files (*.*) (*)")});
    EXPECT_EQ(platform::qtNameFilters("Text (*.txt;*.log)|*.txt;*.log|All Files (*.*)|*.*||"),
              (QStringList{QStringLiteral("Text (*.txt;*.log) (*.txt *.log)"), QStringLiteral("All Files (*.*) (*)")}));
    EXPECT_TRUE(platform::qtNameFilters("").isEmpty());
}

TEST(FileDialog, PathNameIsTheFileOrTheFolderOfSeveral)
{
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string path;
    } cases[] = {
        {"none", {}, ""},
        {"one file", {"/home/u/a.txt"}, "/home/u/a.txt"},
        {"two files", {"/home/u/a.txt", "/home/u/b.txt"}, "/home/u"},
        {"two files at the root", {"/a", "/b"}, "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pathNameOf(c.files), c.path) << c.name;
}

} // namespace
