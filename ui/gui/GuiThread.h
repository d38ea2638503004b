#pragma once
// Blocking hand-over of a call to the GUI thread: a worker that must ask the user (a message box,
// an upgrade question) waits here until the dialog on the GUI thread has been answered. On the GUI
// thread itself the call runs at once.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <type_traits>
#include <utility>

namespace kx {

bool OnGuiThread();

template <typename Function>
auto RunOnGuiThread(Function&& function) -> std::invoke_result_t<Function&> {
    using Result = std::invoke_result_t<Function&>;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || OnGuiThread()) {
        return function();
    }
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            app, [&function] { function(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            app, [&function, &result] { result = function(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace kx
