#pragma once
// A posted window message as a Qt event: the receiver's event() or customEvent() sees it on the
// GUI thread and owns its payload.

#include <QEvent>

#include "platform/MessageTarget.h"

namespace kx {

class WindowMessageEvent : public QEvent {
  public:
    explicit WindowMessageEvent(WindowMessage message);
    static QEvent::Type EventType();

    WindowMessage& Message() { return message_; }

  private:
    WindowMessage message_;
};

// The message an event carries, or null for any other event.
WindowMessage* AsWindowMessage(QEvent* event);

}  // namespace kx
