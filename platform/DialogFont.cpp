/*
 * Derives the dialog font and its base units, and converts dialog units to pixels. A SimSun face
 * is swapped for an installed Song-style face. The base units come from that font's metrics.
 * mulDiv then scales each coordinate with rounding.
 */
#include "platform/DialogFont.h"

#include <array>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include "platform/CodePageText.h"

namespace platform {

namespace {

// Song-style faces that stand in for SimSun, best first.
constexpr std::array kSongFaces{"AR PL UMing CN", "AR PL UMing TW", "AR PL SungtiL GB", "Noto Serif CJK SC", "Source Han Serif SC"};

// Matches the Chinese name and the two Latin names, ignoring case in the Latin ones.
bool isSimSun(const QString& face)
{
    return face == QStringLiteral(u"宋体") || face.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0
        || face.compare(QStringLiteral("NSimSun"), Qt::CaseInsensitive) == 0;
}

} // namespace

QFont dialogFont(std::string_view face, int pointSize)
{
    QString family = fromResourceText(face);
    // The first installed face in kSongFaces is used. If none is installed, the family stays as
    // given and the Serif hint guides Qt's substitution.
    if (isSimSun(family)) {
        const QStringList installed = QFontDatabase::families();
        for (const char* song : kSongFaces) {
            if (installed.contains(QString::fromLatin1(song))) {
                family = QString::fromLatin1(song);
                break;
            }
        }
    }
    QFont font(family);
    font.setPointSize(pointSize);
    font.setStyleHint(QFont::Serif);
    return font;
}

BaseUnits baseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width/26 is twice the average letter width; adding 1 and halving rounds it. For example, 318
    // px gives 12, then (12+1)/2 = 6.
    return {(width / 26 + 1) / 2, metrics.height()};
}

int mulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // The product is taken in 64 bits so it cannot overflow, and rounding is symmetric.
    // mulDiv(5,6,4) = (30+2)/4 = 8; mulDiv(-5,6,4) = -8.
    return static_cast<int>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}

QRect mapDialogRect(int x, int y, int cx, int cy, BaseUnits units)
{
    return QRect(mulDiv(x, units.cx, 4), mulDiv(y, units.cy, 8), mulDiv(cx, units.cx, 4), mulDiv(cy, units.cy, 8));
}

} // namespace platform
