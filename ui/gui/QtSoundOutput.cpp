#include "ui/gui/QtSoundOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kx {
namespace {

// Without a sound server (a machine with no audio, a test display) Qt's audio layer writes a
// warning of its own while it looks for devices. Nothing is wrong with the program then, so the
// messages of that look, on this thread, are dropped; every other message passes on.
thread_local bool quiet = false;
QtMessageHandler outer = nullptr;

void DropWhileQuiet(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (quiet) {
        return;
    }
    if (outer != nullptr) {
        outer(type, context, text);
    }
}

bool AnyAudioOutput() {
    outer = qInstallMessageHandler(DropWhileQuiet);
    quiet = true;
    const bool any = !QMediaDevices::defaultAudioOutput().isNull();
    quiet = false;
    qInstallMessageHandler(outer);
    return any;
}

}  // namespace

QtSoundOutput::QtSoundOutput() = default;
QtSoundOutput::~QtSoundOutput() = default;

bool QtSoundOutput::HasDevice() {
    return AnyAudioOutput();
}

void QtSoundOutput::Start(const QString& resource) {
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl(QStringLiteral("qrc") + resource));
    effect_->play();
}

}  // namespace kx
