/*
 * An invisible label over a painted area. The mouse passes through it and it takes no focus, but
 * its text and accessible name reach assistive technology.
 */
#include "ui/gui/ReadoutLabel.h"

namespace kx {

ReadoutLabel::ReadoutLabel(QWidget* parent, const QString& name, const QRect& area)
    : QLabel(parent), heading_(name) {
    if (!name.isEmpty()) {
        setAccessibleName(name);
    }
    setGeometry(area);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ReadoutLabel::SetReadout(const QString& text) {
    setText(text);
    // An empty readout leaves the heading alone as the name.
    setAccessibleName(text.isEmpty() ? heading_ : heading_ + ": " + text);
}

// Painting nothing keeps the skin's picture underneath unchanged.
void ReadoutLabel::paintEvent(QPaintEvent*) {}

}  // namespace kx
