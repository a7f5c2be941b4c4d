/*
 * Checks IsNewerVersion on a table of published texts against the tool's own version. Dotted
 * numbers are compared field by field as numbers: a missing field counts as zero and leading zeros
 * are ignored. Any other published text counts as newer unless it is exactly the tool's own.
 */
#include <gtest/gtest.h>

#include "ui/VersionComparison.h"

namespace {

TEST(VersionComparison, DottedNumbersAreComparedAsNumbersAnyOtherTextAsEver)
{
    // In each row, "2.10" over "2.9" shows that fields are not compared as text, and the 30-digit
    // field still yields newer.
    const struct {
        const char* published;
        const char* own;
        bool newer;
    } cases[] = {
        {"2.1", "2.0", true},
        {"3", "2.0", true},
        {"2.0.1", "2.0", true},
        {"2.10", "2.9", true},
        {"10.0", "9.9", true},
        {"123456789012345678901234567890.0", "2.0", true},
        {"2.0", "2.0", false},
        {"2.00", "2.0", false},
        {"2", "2.0", false},
        {"02.0", "2.0", false},
        {"2.0.0", "2.0", false},
        {"1.0", "2.0", false},
        {"1.99", "2.0", false},
        {"0.9", "2.0", false},
        // No dotted number: any text but the tool's own is new.
        {"2.0 ", "2.0", true},
        {" 2.0", "2.0", true},
        {"2.1beta", "2.0", true},
        {"1.0-rc", "2.0", true},
        {"2..0", "2.0", true},
        {".2", "2.0", true},
        {"2.", "2.0", true},
        {"not found", "2.0", true},
        {"\xB0\xE6", "2.0", true},
    };
    // The message names the pair, so a failing row can be told apart within the one test.
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.published, c.own), c.newer) << '"' << c.published << "\" against \"" << c.own << '"';
}

} // namespace
