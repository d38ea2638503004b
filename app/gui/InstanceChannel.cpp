#include "app/gui/InstanceChannel.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdlib>

namespace kx {

namespace {

// A sender that never finishes its record is dropped after this long.
constexpr int kReceiveTimeoutMs = 5000;
// The one byte the running copy answers with once it has the record.
constexpr char kAcknowledge = 'K';

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (server_ != nullptr) {
        server_->close();
    }
}

QString InstanceChannel::ServerName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QDir(QString::fromLocal8Bit(runtime)).filePath("KobaltrixGBA");
    }
    return QString("KobaltrixGBA-%1").arg(static_cast<qulonglong>(getuid()));
}

InstanceChannel::HandOver InstanceChannel::SendToRunningCopy(const InstanceRequest& request,
                                                             int timeoutMs) {
    std::optional<std::string> record = EncodeInstanceRequest(request);
    if (!record) {
        return HandOver::Refused;
    }
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs)) {
        return HandOver::NoRunningCopy;
    }
    socket.write(record->data(), static_cast<qint64>(record->size()));
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return HandOver::NoRunningCopy;
    }
    // Wait for the answer, as a sent (not posted) message would; a copy that hangs up without
    // one still counts as having been there.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            break;
        }
    }
    return HandOver::Delivered;
}

bool InstanceChannel::Listen() {
    if (server_ != nullptr && server_->isListening()) {
        return true;
    }
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    if (server_->listen(ServerName())) {
        return true;
    }
    // A copy that ended without cleaning up leaves its socket file behind; nobody answered on
    // it (the caller tried to send first), so it can go.
    QLocalServer::removeServer(ServerName());
    return server_->listen(ServerName());
}

bool InstanceChannel::Listening() const {
    return server_ != nullptr && server_->isListening();
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setProperty("record", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
        ReadFrom(socket);
    }
}

void InstanceChannel::ReadFrom(QLocalSocket* socket) {
    QByteArray record = socket->property("record").toByteArray();
    record += socket->readAll();
    if (record.size() > static_cast<qsizetype>(kInstanceRequestSize)) {
        socket->abort();  // not a record of ours
        return;
    }
    socket->setProperty("record", record);
    if (record.size() < static_cast<qsizetype>(kInstanceRequestSize)) {
        return;
    }
    socket->write(&kAcknowledge, 1);
    socket->flush();
    socket->disconnectFromServer();
    std::optional<InstanceRequest> request =
        DecodeInstanceRequest(std::string_view(record.constData(), record.size()));
    if (request && handler_) {
        // Acting on it may open dialogs; the sender has its answer already.
        InstanceRequest copy = *request;
        QTimer::singleShot(0, this, [this, copy] {
            if (handler_) {
                handler_(copy);
            }
        });
    }
}

}  // namespace kx
