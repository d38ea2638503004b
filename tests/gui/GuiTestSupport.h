#pragma once
// Helpers of the GUI tests: screenshots into the build tree, answering a modal dialog that a
// call is about to open, and pixel counting.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace kx::test {

// Saves a PNG of the widget as <build>/screenshots/<name>.png and returns its path.
QString SaveScreenshot(QWidget* widget, const QString& name);

// Runs `act` on the next modal widget that opens (polled from the event loop), up to the time-out.
void WhenModalOpens(std::function<void(QWidget*)> act, int timeoutMs = 20000);

// Number of pixels of exactly this colour inside the rectangle.
int CountColour(const QImage& image, const QRect& area, QColor colour);

}  // namespace kx::test
