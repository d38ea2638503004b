#include "ui/gui/GuiWorker.h"

#include <QObject>
#include <mutex>

namespace kx {

// What the job's thread and the queued completion share with the GuiWorker.
struct GuiWorker::Shared {
    std::mutex lock;
    QObject* receiver = nullptr;  // null once the receiver is destroyed; under the lock
    GuiWorker* worker = nullptr;  // null once the GuiWorker is destroyed; GUI thread only
};

GuiWorker::GuiWorker(QObject* receiver) : shared_(std::make_shared<Shared>()) {
    shared_->receiver = receiver;
    shared_->worker = this;
    // The receiver's destructor announces its end on the GUI thread before it drops the events
    // still queued for it; from then on a finished job queues nothing.
    receiverGone_ = QObject::connect(receiver, &QObject::destroyed, [shared = shared_] {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->receiver = nullptr;
    });
}

GuiWorker::~GuiWorker() {
    Join();
    shared_->worker = nullptr;
    QObject::disconnect(receiverGone_);
}

void GuiWorker::Start(std::function<void()> work, std::function<void()> done) {
    Join();
    const uint64_t job = ++job_;
    thread_ = std::thread([shared = shared_, job, work = std::move(work), done = std::move(done)] {
        work();
        // Queued under the lock, so that the receiver cannot finish its destructor in between.
        std::lock_guard<std::mutex> guard(shared->lock);
        if (shared->receiver == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, job, done] {
                if (shared->worker != nullptr) {
                    shared->worker->Complete(job, done);
                }
            },
            Qt::QueuedConnection);
    });
}

void GuiWorker::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void GuiWorker::Complete(uint64_t job, const std::function<void()>& done) {
    // The thread queued this as its last act; a later Start has joined it already.
    if (job == job_) {
        Join();
    }
    if (done) {
        done();
    }
}

}  // namespace kx
