#include "app/gui/InstanceChannel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Paths.h"
#include "res/Constants.h"

namespace kx {

namespace {

// A sender that never finishes its record is dropped after this long.
constexpr int kReceiveTimeoutMs = 5000;
// The one byte the running copy answers with once it has the record.
constexpr char kAcknowledge = 'K';

// A sender that is not there yet is tried again this often.
constexpr int kConnectTryMs = 1000;
constexpr unsigned long kRetryPauseMs = 50;
constexpr const char* kLockSuffix = ".lock";
constexpr mode_t kPrivateFolderMode = 0700;

// The other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) ==
               0 &&
           length == sizeof peer && peer.uid == ::geteuid();
}

// "kobaltrix-<uid>" in the temporary folder, made with mode 0700; used only when it is a real
// folder (no link), belongs to this user and nobody else may enter it. Empty otherwise.
std::string PrivateSocketFolder() {
    const std::string folder =
        TempDirectory() + "kobaltrix-" + std::to_string(static_cast<unsigned long>(::geteuid()));
    ::mkdir(folder.c_str(), kPrivateFolderMode);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 0777) != kPrivateFolderMode) {
        return {};
    }
    return folder;
}

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    Release();
}

void InstanceChannel::Release() {
    if (server_ != nullptr) {
        server_->close();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);  // releases the lock
        lockFd_ = -1;
    }
}

QString InstanceChannel::ServerName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QDir(QString::fromLocal8Bit(runtime)).filePath(kInstanceServerName);
    }
    std::string folder = PrivateSocketFolder();
    if (folder.empty()) {
        return {};
    }
    return QString::fromLocal8Bit(JoinPath(folder, kInstanceServerName).c_str());
}

InstanceChannel::Claim InstanceChannel::ClaimRunningCopy() {
    if (lockFd_ >= 0) {
        return Claim::Claimed;
    }
    const QString name = ServerName();
    if (name.isEmpty()) {
        return Claim::Unavailable;
    }
    const std::string lockPath = name.toLocal8Bit().toStdString() + kLockSuffix;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Claim::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? Claim::HeldByAnother : Claim::Unavailable;
    }
    lockFd_ = fd;
    return Claim::Claimed;
}

InstanceChannel::HandOver InstanceChannel::SendToStartingCopy(const InstanceRequest& request,
                                                              int waitMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        HandOver result = SendToRunningCopy(request, kConnectTryMs);
        if (result != HandOver::NoRunningCopy || waited.elapsed() >= waitMs) {
            return result;
        }
        QThread::msleep(kRetryPauseMs);
    }
}

InstanceChannel::HandOver InstanceChannel::SendToRunningCopy(const InstanceRequest& request,
                                                             int timeoutMs) {
    std::optional<std::string> record = EncodeInstanceRequest(request);
    if (!record) {
        return HandOver::Refused;
    }
    const QString name = ServerName();
    if (name.isEmpty()) {
        return HandOver::NoRunningCopy;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) {
        return HandOver::NoRunningCopy;
    }
    // The path the user opened goes to no one but this user's own copy.
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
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
    if (ClaimRunningCopy() != Claim::Claimed) {
        return false;
    }
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::Accept);
    if (server_->listen(ServerName())) {
        return true;
    }
    // A copy that ended without cleaning up leaves its socket file behind. A live copy would
    // hold the lock this copy now has, so the file is nobody's and can go.
    QLocalServer::removeServer(ServerName());
    return server_->listen(ServerName());
}

bool InstanceChannel::Listening() const {
    return server_ != nullptr && server_->isListening();
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();  // another user's program: not a word is read from it
            socket->deleteLater();
            continue;
        }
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
