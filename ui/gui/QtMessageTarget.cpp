#include "ui/gui/QtMessageTarget.h"

#include <QCoreApplication>

#include "ui/gui/WindowMessageEvent.h"

namespace kx {

QtMessageTarget::QtMessageTarget(QObject* receiver) : receiver_(receiver) {}

QtMessageTarget::~QtMessageTarget() = default;

std::shared_ptr<QtMessageTarget> QtMessageTarget::Create(QObject* receiver) {
    return std::make_shared<QtMessageTarget>(receiver);
}

void QtMessageTarget::Post(WindowMessage message) {
    // The lock keeps Detach() from completing while an event is being queued, so the receiver is
    // never used after its destructor has detached it.
    std::lock_guard<std::mutex> guard(lock_);
    if (receiver_ != nullptr) {
        QCoreApplication::postEvent(receiver_, new WindowMessageEvent(std::move(message)));
    }
}

void QtMessageTarget::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    receiver_ = nullptr;
}

bool QtMessageTarget::Attached() const {
    std::lock_guard<std::mutex> guard(lock_);
    return receiver_ != nullptr;
}

}  // namespace kx
