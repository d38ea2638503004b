#include "ui/gui/ReadoutLabel.h"

namespace kx {

ReadoutLabel::ReadoutLabel(QWidget* parent, const QString& name, const QRect& area)
    : QLabel(parent) {
    if (!name.isEmpty()) {
        setAccessibleName(name);
    }
    setGeometry(area);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ReadoutLabel::paintEvent(QPaintEvent*) {}

}  // namespace kx
