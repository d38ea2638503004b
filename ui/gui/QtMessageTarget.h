#pragma once
// MessageTarget for a Qt object: Post() may be called from any thread and queues a
// WindowMessageEvent for the receiver. The window that owns the target calls Detach() when it
// goes away (the destructor of the receiver is the place); a worker still holding the target then
// posts into nothing, and Qt drops events still queued for a deleted object.

#include <QObject>
#include <memory>
#include <mutex>

#include "platform/MessageTarget.h"

namespace kx {

class QtMessageTarget : public MessageTarget {
  public:
    explicit QtMessageTarget(QObject* receiver);
    ~QtMessageTarget() override;

    static std::shared_ptr<QtMessageTarget> Create(QObject* receiver);

    void Post(WindowMessage message) override;
    void Detach();
    bool Attached() const;

  private:
    mutable std::mutex lock_;
    QObject* receiver_;
};

}  // namespace kx
