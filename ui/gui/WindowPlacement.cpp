#include "ui/gui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace kx {
namespace {

QPointer<QWidget>& Anchor() {
    static QPointer<QWidget> anchor;
    return anchor;
}

// Places a question when it is about to appear, when its final size is known, and raises it and
// gives it the focus once it is up.
class QuestionPlacer : public QObject {
  public:
    explicit QuestionPlacer(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            CentreOnMainWindow(dialog_);
            QTimer::singleShot(0, dialog_, [dialog = dialog_] {
                dialog->raise();
                dialog->activateWindow();
            });
        }
        return false;
    }

  private:
    QDialog* dialog_;
};

}  // namespace

void SetPlacementAnchor(QWidget* window) {
    Anchor() = window;
}

void ClearPlacementAnchor(QWidget* window) {
    if (Anchor() == window) {
        Anchor() = nullptr;
    }
}

QWidget* PlacementAnchor() {
    return Anchor().data();
}

QPoint PlaceOnScreen(QSize size, QPoint centre, const QRect& area) {
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(centre);
    if (area.isEmpty()) {
        return placed.topLeft();
    }
    int x = placed.left();
    int y = placed.top();
    if (size.width() > area.width()) {
        x = area.right() + 1 - size.width();  // the right edge, with Close, stays on the screen
    } else {
        x = std::clamp(x, area.left(), area.right() + 1 - size.width());
    }
    if (size.height() > area.height()) {
        y = area.top();  // the title strip stays on the screen
    } else {
        y = std::clamp(y, area.top(), area.bottom() + 1 - size.height());
    }
    return QPoint(x, y);
}

QRect AvailableAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void CentreOnMainWindow(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    QRect area;
    if (QWidget* anchor = PlacementAnchor();
        anchor != nullptr && anchor != window && anchor->isVisible() && !anchor->isMinimized()) {
        area = anchor->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // A window not yet shown may not know its size until it is laid out.
    if (!window->isVisible() && window->layout() != nullptr) {
        window->adjustSize();
    }
    window->move(PlaceOnScreen(window->frameGeometry().size(), area.center(),
                               AvailableAreaAt(area.center())));
}

void PrepareQuestion(QDialog* dialog) {
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    CentreOnMainWindow(dialog);
    if (!dialog->property("kxQuestionPlaced").toBool()) {
        dialog->setProperty("kxQuestionPlaced", true);
        new QuestionPlacer(dialog);
    }
}

int ExecQuestion(QDialog* dialog) {
    PrepareQuestion(dialog);
    return dialog->exec();
}

}  // namespace kx
