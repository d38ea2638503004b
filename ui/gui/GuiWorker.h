#pragma once
// A job of a window or page run off the GUI thread. Start (or Run, for a job that returns its
// outcome) runs the work on a thread of its own;
// once the work has returned, its completion is queued to the receiver's event loop, so that it
// runs on the GUI thread after everything the work posted to the same receiver. A completion
// whose receiver, or whose GuiWorker, is gone by then is dropped. The thread is joined when its
// completion arrives, by Join, by the next Start, and at the latest by the destructor: the owner
// keeps the GuiWorker as a member, and no window goes away under a running job.

#include <QMetaObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

class QObject;

namespace kx {

class GuiWorker {
  public:
    explicit GuiWorker(QObject* receiver);
    ~GuiWorker();
    GuiWorker(const GuiWorker&) = delete;
    GuiWorker& operator=(const GuiWorker&) = delete;

    // Runs work on a new thread, after the previous job's thread has ended; done, when given,
    // runs on the GUI thread once work has returned.
    void Start(std::function<void()> work, std::function<void()> done = {});
    // Runs a job that returns how it ended (an Outcome of the core) on a new thread, as Start
    // does; `done` receives that outcome on the GUI thread once the job has returned. This is how
    // a page learns that its work ended: no message number, no counting of messages.
    template <class Work, class Done>
    void Run(Work work, Done done) {
        using Result = std::invoke_result_t<Work&>;
        auto result = std::make_shared<Result>();
        Start([work = std::move(work), result]() mutable { *result = work(); },
              [done = std::move(done), result]() mutable { done(std::move(*result)); });
    }
    // A job has been started and its thread not yet joined.
    bool Running() const { return thread_.joinable(); }
    // Waits for the job's thread to end; nothing when none runs.
    void Join();

  private:
    struct Shared;
    void Complete(uint64_t job, const std::function<void()>& done);

    std::shared_ptr<Shared> shared_;
    QMetaObject::Connection receiverGone_;
    std::thread thread_;
    uint64_t job_ = 0;
};

}  // namespace kx
