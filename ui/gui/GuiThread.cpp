/*
 * True only on the application object's thread; false when no application exists.
 */
#include "ui/gui/GuiThread.h"

namespace kx {

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace kx
