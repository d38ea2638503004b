/*
 * Helpers for GUI tests: one saves a picture of a widget into the build's screenshots folder, one
 * acts on the next modal dialog, and one counts pixels of one colour in an area. WhenModalOpens
 * works by polling every 10 ms from a timer parented to the application, so the timer outlives the
 * caller's scope and deletes itself later.
 */
#include "tests/gui/GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

namespace kx::test {

QString SaveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QString(KX_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    QCoreApplication::processEvents();  // let layouts settle before the picture
    widget->grab().save(path, "PNG");
    return path;
}

// Because it polls and does not block, it must be called before the code that opens the modal. The
// timer deletes itself on a hit or once timeoutMs has passed, and act never runs on a timeout.
void WhenModalOpens(std::function<void(QWidget*)> act, int timeoutMs) {
    auto* timer = new QTimer(QApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, timeoutMs, act]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The area is clipped to the image first, so only the pixels of an area that lie inside the image
// are counted; alpha is ignored because rgb() reports every colour as opaque.
int CountColour(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace kx::test
