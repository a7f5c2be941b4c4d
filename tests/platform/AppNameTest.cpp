/*
 * Checks that AppNameFromExecutablePath keeps only the last path component and drops only its last
 * extension: "/opt/x.y.z" gives "x.y", and a name that starts with a dot, such as ".hidden", stays
 * whole.
 */
#include <gtest/gtest.h>

#include "platform/AppName.h"

namespace {

TEST(AppName, IsTheExecutableFileNameWithoutDirectoryAndExtension)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/bin/tarn", "tarn"},
        {"tarn", "tarn"},
        {"./build/app/tarn", "tarn"},
        {"C.exe", "C"},
        {"/opt/tarn-2.0/tarn.bin", "tarn"},
        {"/opt/x.y.z", "x.y"},
        {"/opt/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppNameFromExecutablePath(c.path), c.name) << c.path;
}

} // namespace
