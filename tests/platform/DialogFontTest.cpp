#include <QFontInfo>

#include <gtest/gtest.h>

#include "platform/DialogFont.h"

namespace {

TEST(DialogFont, MulDivRoundsHalfAwayFromZero)
{
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {347, 6, 4, 521}, {305, 12, 8, 458}, {290, 6, 4, 435}, {14, 12, 8, 21},
        {10, 12, 8, 15},  {1, 1, 3, 0},      {-3, 1, 2, -2},   {0, 6, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::mulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogFont, MapsPositionAndSizeEachOnItsOwn)
{
    // 10.5 pixels round up for both the left edge and the width; converting the
    // right edge instead (21 pixels) would leave a width of 10.
    EXPECT_EQ(platform::mapDialogRect(7, 3, 7, 3, {6, 12}), QRect(11, 5, 11, 5));
    EXPECT_EQ(platform::mapDialogRect(185, 68, 98, 14, {6, 12}), QRect(278, 102, 147, 21));
}

TEST(DialogFont, SimSunIsASongFaceWithItsMetrics)
{
    const QFont font = platform::dialogFont("宋体", 9);
    EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("AR PL UMing"))) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(platform::baseUnitsOf(font), (BaseUnits{6, 12}));
}

} // namespace
