/*
 * Keeps at most one splash through g_current. ShowSplash does nothing while the flag is off, while
 * a splash exists or when the splash bitmap is null; otherwise it creates and paints one. The
 * window deletes itself when its 3-second timer closes it, and the destructor then clears
 * g_current so a later ShowSplash can show another.
 */
#include "ui/gui/SplashWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "res/BitmapIds.h"
#include "ui/gui/Skin.h"

namespace kx {
namespace {
bool g_enabled = false;
SplashWindow* g_current = nullptr;
}  // namespace

void SplashWindow::EnableSplash(bool enable) {
    g_enabled = enable;
}

bool SplashWindow::SplashEnabled() {
    return g_enabled;
}

SplashWindow* SplashWindow::Current() {
    return g_current;
}

void SplashWindow::ShowSplash(QWidget* parent) {
    if (!g_enabled || g_current != nullptr) {
        return;
    }
    QPixmap picture = Skin::Bitmap(Bmp::Splash);
    if (picture.isNull()) {
        return;
    }
    g_current = new SplashWindow(parent, picture);
    g_current->show();
    // repaint paints synchronously, so the picture is on screen before ShowSplash returns.
    g_current->repaint();
}

SplashWindow::SplashWindow(QWidget* parent, QPixmap picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(std::move(picture)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFixedSize(Skin::SizeOf(picture_));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    QTimer::singleShot(3000, this, &QWidget::close);
}

SplashWindow::~SplashWindow() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

}  // namespace kx
