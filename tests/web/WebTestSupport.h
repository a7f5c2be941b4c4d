// WebTestSupport: the event loop run until a condition holds, and other helpers of the panel's tests.
#pragma once

#include <functional>

#include <QColor>
#include <QString>

class QWidget;

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns
// whether it holds. Passing tests leave long before the bound.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs the event loop for `ms`: room for something that must not happen.
void settle(int ms);

// How many pixels of `widget`, as it shows on the screen, have exactly `colour`.
int pixelsOf(QWidget* widget, const QColor& colour);

// An HTML page with a block of `colour` (width x height CSS pixels) in its top
// left corner, a title, and `extra` markup after the block.
QString pageWithBlock(const QString& title, const QColor& colour, int width, int height, const QString& extra = {});

// The folder that the test program uses as the user's home.
QString testHome();
