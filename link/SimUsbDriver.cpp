/*
 * Carries USB-style control requests and transfers over a Unix SOCK_SEQPACKET socket, each message
 * being a SimHeader followed by its payload. SimUsbDriver::Take connects once to learn the
 * instance count with kSimList and then closes that connection. OpenInstance makes a fresh
 * connection for each handle and sends kSimOpen on it. Each SimUsbHandle keeps incoming kSimData
 * messages in a 16-slot ring that reads drain, whether the data arrives during a control Ask or
 * during a WaitTransfer. Writes go out directly as kSimWrite messages.
 */
#include "link/SimUsbDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/SimWire.h"
#include "link/UsbPipe.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An empty path is rejected, and so is a path too long to leave room for the terminating NUL
    // in sun_path; address is zero-initialised, so the copied path stays terminated.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // SEQPACKET keeps message boundaries, so one recv returns exactly one header-plus-payload
    // message.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendMessage(int fd, const SimHeader& header, const void* payload, uint32_t size, int flags) {
    std::array<uint8_t, kSimMaxMessage> message;
    std::memcpy(message.data(), &header, sizeof header);
    if (size > 0) {
        std::memcpy(message.data() + sizeof header, payload, size);
    }
    // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE; a short send counts as
    // a failure.
    ssize_t sent = ::send(fd, message.data(), sizeof header + size, flags | MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(sizeof header + size);
}

// Milliseconds left until deadline for poll(); -1 for no deadline.
int Remaining(Clock::time_point deadline, bool unlimited) {
    if (unlimited) {
        return -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline that has passed gives 0, so poll returns at once rather than waiting without a
    // limit.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// One opened instance: a connection of its own to the virtual cartridge.
class SimUsbHandle : public UsbDriverHandle {
  public:
    explicit SimUsbHandle(int fd) : fd_(fd) {}
    ~SimUsbHandle() override { ::close(fd_); }

    // Tells the other end which instance this connection serves; a request that gets no answer
    // counts as the device not being found.
    UsbStatus Open(uint32_t instance) {
        SimHeader header{kSimOpen, 0, 0, instance};
        SimHeader answer;
        if (!Ask(header, nullptr, 0, answer, nullptr, 0)) {
            return kUsbDeviceNotFound;
        }
        return answer.status;
    }

    UsbStatus IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                        uint32_t& bytesReturned) override {
        bytesReturned = 0;
        if (inSize > kSimMaxPayload) {
            return kUsbInvalidParameterDriver;
        }
        SimHeader header{kSimIoctl, code, 0, outSize};
        SimHeader answer;
        if (!Ask(header, in, inSize, answer, out, outSize)) {
            return kUsbDeviceRemoved;
        }
        bytesReturned = answer.value;
        if (answer.status == kUsbOk && code == kIoctlResetPipe) {
            queued_ = 0;  // what the endpoint held is gone with the reset
        }
        return answer.status;
    }

    UsbStatus StartTransfer(CUsbRequest& request, bool read) override {
        request.bytesTransferred = 0;
        request.status = kUsbOk;
        request.cancelled = false;
        pendingRead_ = read;
        if (read) {
            // A read completes at once from the ring when data is queued; otherwise it stays
            // pending until WaitTransfer receives some, unless the connection is already broken.
            if (queued_ > 0) {
                TakeQueued(request);
                return kUsbOk;
            }
            return broken_ ? kUsbDeviceRemoved : kUsbIoPending;
        }
        if (request.bufferLength > kSimMaxPayload) {
            return kUsbInvalidParameterDriver;
        }
        SimHeader header{kSimWrite, 0, 0, request.bufferLength};
        if (SendMessage(fd_, header, request.buffer, request.bufferLength, MSG_DONTWAIT)) {
            request.bytesTransferred = request.bufferLength;
            return kUsbOk;
        }
        // A full socket buffer leaves the write pending; WaitTransfer then retries the send.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return kUsbIoPending;
        }
        broken_ = true;
        return kUsbDeviceRemoved;
    }

    bool WaitTransfer(CUsbRequest& request, int timeoutMs) override {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        bool first = true;
        for (;;) {
            // Checked first on every pass, so a cancellation wins over queued data and over a
            // write that is still pending.
            if (request.cancelled) {
                request.status = kUsbCancelled;
                return true;
            }
            if (pendingRead_ && queued_ > 0) {
                TakeQueued(request);
                return true;
            }
            // A pending write is resent on each pass; only an error other than would-block marks
            // the connection as broken.
            if (!pendingRead_) {
                SimHeader header{kSimWrite, 0, 0, request.bufferLength};
                if (SendMessage(fd_, header, request.buffer, request.bufferLength, MSG_DONTWAIT)) {
                    request.bytesTransferred = request.bufferLength;
                    request.status = kUsbOk;
                    return true;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    broken_ = true;
                }
            }
            if (broken_) {
                request.status = kUsbDeviceRemoved;
                return true;
            }
            if (pendingRead_) {
                // One blocking receive under the socket's time-out: the common case costs a
                // single system call.
                int limit = first ? timeoutMs : Remaining(deadline, timeoutMs < 0);
                first = false;
                // A receive that kept nothing just loops; false is returned only when nothing is
                // queued, the connection is intact, a limit applies and it has passed.
                if (!ReceiveWaiting(limit) && !broken_ && queued_ == 0 && timeoutMs >= 0 &&
                    Clock::now() >= deadline) {
                    return false;
                }
                continue;
            }
            // Reached only by a write that would block: this waits for the socket to become
            // writable, then the loop sends again.
            pollfd watch{fd_, static_cast<short>(pendingRead_ ? POLLIN : POLLOUT), 0};
            int ready = ::poll(&watch, 1, Remaining(deadline, timeoutMs < 0));
            // EINTR just loops again; any other poll error marks the connection as broken, which
            // the next pass reports.
            if (ready < 0 && errno != EINTR) {
                broken_ = true;
                continue;
            }
            if (ready == 0 && timeoutMs >= 0 && Clock::now() >= deadline) {
                return false;
            }
        }
    }

    void CancelTransfer(CUsbRequest& request) override { request.cancelled = true; }

  private:
    struct Queued {
        std::array<uint8_t, 64> bytes;
        uint32_t size;
    };

    // Sends a request and waits for its answer, keeping the IN data that arrives meanwhile.
    bool Ask(const SimHeader& header, const void* payload, uint32_t size, SimHeader& answer,
             void* out, uint32_t outSize) {
        if (broken_ || !SendMessage(fd_, header, payload, size, 0)) {
            broken_ = true;
            return false;
        }
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSimControlTimeoutMs);
        for (;;) {
            std::array<uint8_t, kSimMaxMessage> message;
            pollfd watch{fd_, POLLIN, 0};
            int ready = ::poll(&watch, 1, Remaining(deadline, false));
            // Silence until the deadline breaks the connection for good, not just this request.
            if (ready == 0) {
                broken_ = true;  // a stand-in that no longer answers control requests is gone
                return false;
            }
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                broken_ = true;
                return false;
            }
            ssize_t got = ::recv(fd_, message.data(), message.size(), 0);
            if (got < static_cast<ssize_t>(sizeof(SimHeader))) {
                broken_ = true;
                return false;
            }
            SimHeader received;
            std::memcpy(&received, message.data(), sizeof received);
            uint32_t payloadSize = static_cast<uint32_t>(got) - sizeof received;
            // Data and answers share the socket, so IN data arriving before the answer is kept for
            // later reads, and other message types are skipped.
            if (received.type == kSimData) {
                Keep(message.data() + sizeof received, payloadSize);
                continue;
            }
            if (received.type != kSimAnswer) {
                continue;
            }
            answer = received;
            // Copies no more than what arrived, what the caller has room for and what the answer
            // claims: a payload of 12 with outSize 8 and value 10 copies 8.
            uint32_t copy = std::min({payloadSize, outSize, answer.value});
            if (out && copy > 0) {
                std::memcpy(out, message.data() + sizeof received, copy);
            }
            // value becomes the byte count reported to the caller, never above outSize.
            answer.value = std::min(answer.value, outSize);
            return true;
        }
    }

    // Takes one message, waiting up to timeoutMs for it (negative: no limit); true when IN
    // data was kept.
    bool ReceiveWaiting(int timeoutMs) {
        if (timeoutMs != receiveTimeoutMs_) {
            // The option is set only when the limit changes, sparing a system call on each
            // receive; a negative limit sets zero, which SO_RCVTIMEO treats as no limit.
            timeval limit{timeoutMs < 0 ? 0 : timeoutMs / 1000,
                          timeoutMs < 0 ? 0 : (timeoutMs % 1000) * 1000};
            if (timeoutMs == 0) {
                limit.tv_usec = 1;  // zero would mean no limit
            }
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            receiveTimeoutMs_ = timeoutMs;
        }
        std::array<uint8_t, kSimMaxMessage> message;
        ssize_t got = ::recv(fd_, message.data(), message.size(), 0);
        // A zero-length receive means the peer has closed; a time-out or an interruption returns
        // false and leaves the connection intact.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            broken_ = true;
            return false;
        }
        if (got < static_cast<ssize_t>(sizeof(SimHeader))) {
            return false;
        }
        SimHeader received;
        std::memcpy(&received, message.data(), sizeof received);
        if (received.type != kSimData) {
            return false;
        }
        Keep(message.data() + sizeof received, static_cast<uint32_t>(got) - sizeof received);
        return true;
    }

    void Keep(const uint8_t* data, uint32_t size) {
        if (queued_ == queue_.size()) {
            // A host that never reads loses the oldest answers, as a full endpoint would.
            head_ = (head_ + 1) % queue_.size();
            --queued_;
        }
        // Entries run from head_ for queued_ slots; the new one goes just past the last entry,
        // wrapping at 16.
        Queued& slot = queue_[(head_ + queued_) % queue_.size()];
        // A payload longer than 64 bytes is cut to the size of the slot.
        slot.size = std::min<uint32_t>(size, slot.bytes.size());
        std::memcpy(slot.bytes.data(), data, slot.size);
        ++queued_;
    }

    void TakeQueued(CUsbRequest& request) {
        const Queued& slot = queue_[head_];
        uint32_t copy = std::min(slot.size, request.bufferLength);
        std::memcpy(request.buffer, slot.bytes.data(), copy);
        request.bytesTransferred = copy;
        // A buffer smaller than the queued message gets that message's first bufferLength bytes
        // and kUsbDataOverrun; the rest of the message is dropped.
        request.status = slot.size > request.bufferLength ? kUsbDataOverrun : kUsbOk;
        head_ = (head_ + 1) % queue_.size();
        --queued_;
    }

    int fd_;
    int receiveTimeoutMs_ = -1;  // the socket's receive time-out as last set (-1: none)
    // Set on a send or receive failure and never cleared on this handle.
    bool broken_ = false;
    bool pendingRead_ = false;
    std::array<Queued, 16> queue_{};
    size_t head_ = 0;
    size_t queued_ = 0;
};

}  // namespace

SimUsbDriver::SimUsbDriver(std::string socketPath, uint32_t count)
    : socketPath_(std::move(socketPath)), count_(count) {}

std::unique_ptr<SimUsbDriver> SimUsbDriver::Take(const std::string& socketPath) {
    int fd = ConnectTo(socketPath);
    if (fd < 0) {
        return nullptr;
    }
    SimHeader header{kSimList, 0, 0, 0};
    std::unique_ptr<SimUsbDriver> set;
    if (SendMessage(fd, header, nullptr, 0, 0)) {
        pollfd watch{fd, POLLIN, 0};
        SimHeader answer;
        // Only the header of the answer is read; its value is taken as the number of instances.
        if (::poll(&watch, 1, kSimControlTimeoutMs) > 0 &&
            ::recv(fd, &answer, sizeof answer, 0) == static_cast<ssize_t>(sizeof answer) &&
            answer.type == kSimAnswer) {
            set.reset(new SimUsbDriver(socketPath, answer.value));
        }
    }
    ::close(fd);
    return set;
}

UsbStatus SimUsbDriver::EnumerateInstance(int instance) {
    if (instance < 0 || static_cast<uint32_t>(instance) >= count_) {
        return kUsbNoSuchInstance;
    }
    return kUsbOk;
}

UsbStatus SimUsbDriver::OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) {
    if (EnumerateInstance(instance) != kUsbOk) {
        return kUsbNoSuchInstance;
    }
    int fd = ConnectTo(socketPath_);
    if (fd < 0) {
        return kUsbDeviceNotFound;
    }
    // The handle owns fd from here on, so when Open fails, fd is closed as opened goes out of
    // scope, and the caller's handle is left untouched.
    auto opened = std::make_unique<SimUsbHandle>(fd);
    UsbStatus status = opened->Open(static_cast<uint32_t>(instance));
    if (status != kUsbOk) {
        return status;
    }
    handle = std::move(opened);
    return kUsbOk;
}

}  // namespace kx
