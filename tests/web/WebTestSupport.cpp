/*
 * Test helpers that run the Qt event loop: polling a condition against a time bound, waiting a
 * fixed time, counting the pixels of one exact colour in a widget's grab, and building an HTML
 * page with a coloured block.
 */
#include "tests/web/WebTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Polls every 10 ms, and events keep being handled between checks.
        QTest::qWait(10);
    }
    return true;
}

void settle(int ms)
{
    QTest::qWait(ms);
}

int pixelsOf(QWidget* widget, const QColor& colour)
{
    // RGB32 makes each pixel one opaque QRgb, so the scan line cast holds and pixels compare equal
    // with colour.rgb(), which is opaque too.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += line[x] == wanted ? 1 : 0;
    }
    return count;
}

QString pageWithBlock(const QString& title, const QColor& colour, int width, int height, const QString& extra)
{
    // The two-argument arg() fills %4 and %5 in one pass, so a '%' in `extra` is not replaced
    // again.
    return QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head>"
                          "<body style=\"margin:0;background:#fff\">"
                          "<div style=\"width:%2px;height:%3px;background:%4\"></div>%5</body></html>")
        .arg(title)
        .arg(width)
        .arg(height)
        .arg(colour.name(), extra);
}
