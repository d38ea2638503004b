/*
 * Wraps a WindowMessage in a Qt event of one registered type, which AsWindowMessage checks before
 * handing back the payload.
 */
#include "ui/gui/WindowMessageEvent.h"

namespace kx {

WindowMessageEvent::WindowMessageEvent(WindowMessage message)
    : QEvent(EventType()), message_(std::move(message)) {}

QEvent::Type WindowMessageEvent::EventType() {
    // The static registers the type once, on first use, so every event and every check share the
    // same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessage* AsWindowMessage(QEvent* event) {
    if (event == nullptr || event->type() != WindowMessageEvent::EventType()) {
        return nullptr;
    }
    return &static_cast<WindowMessageEvent*>(event)->Message();
}

}  // namespace kx
