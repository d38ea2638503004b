#include "platform/MailSession.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/Interaction.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

extern char** environ;

namespace kx {
namespace {

constexpr const char* kMailProgramName = "xdg-email";
// How long the window waits for the mail program before leaving the rest of the wait to a thread
// of its own: enough for a program that hands the message to a running composer and ends, and
// the window keeps painting meanwhile; a composer that stays open never holds it up.
constexpr int kMailHandOffMs = 2000;

std::mutex g_lock;
std::string g_program;  // empty while not loaded

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The composer reads the attachment's name from the file, so a file that must arrive under
// another name is copied into a folder of its own, made afresh for each message so that two
// sends never share (or overwrite) an attachment the composer may still be reading.
std::optional<std::string> PrepareAttachment(const MailAttachment& attachment) {
    const std::string wanted = FileNameOf(attachment.name);
    if (wanted.empty() || wanted == "." || wanted == ".." ||
        wanted == FileNameOf(attachment.path)) {
        return attachment.path;
    }
    std::string bytes;
    if (!ReadWholeFile(attachment.path, bytes)) {
        return std::nullopt;
    }
    PrivateFolder folder("kobaltrix-mail-");
    const std::string copy = folder.File(wanted);
    if (!folder.Made() || !WriteFileAtomically(copy, bytes)) {
        return std::nullopt;
    }
    folder.Keep();  // the composer may read the copy long after the message was handed over
    return copy;
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all;
    all.reserve(arguments.size() + 1);
    all.push_back(program);
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The program's exit status once it has ended (-1 when it did not end normally); nothing while
// it still runs and `block` is false.
std::optional<int> Reap(pid_t pid, bool block) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, block ? 0 : WNOHANG)) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (got == 0) {
        return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::atomic<bool> g_reportsStopped{false};

// How often a waiting thread looks whether its composer has ended.
constexpr int kComposerPollMs = 50;

// The composers still open after the hand-off, each waited for on a thread owned here, so that
// no wait outlives the program's window: StopAndJoin ends the waits and joins every thread.
class ComposerWaits {
  public:
    ComposerWaits() = default;
    ComposerWaits(const ComposerWaits&) = delete;
    ComposerWaits& operator=(const ComposerWaits&) = delete;
    // At the process's end without a close (the companion, a test): the waits stop and end.
    ~ComposerWaits() {
        g_reportsStopped = true;
        for (Wait& wait : waits_) {
            wait.thread.join();
        }
    }

    void Start(pid_t pid, int failureId, unsigned failureType) {
        std::lock_guard<std::mutex> guard(lock_);
        JoinFinished();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        waits_.push_back(Wait{std::thread([pid, failureId, failureType, finished] {
                                  WaitFor(pid, failureId, failureType);
                                  *finished = true;
                              }),
                              finished});
    }

    // Called once the program is closing: no failure is reported from now on. A report already
    // showing is let finish (the window goes on handling events meanwhile).
    void StopAndJoin() {
        g_reportsStopped = true;
        std::vector<Wait> waits;
        {
            std::lock_guard<std::mutex> guard(lock_);
            waits.swap(waits_);
        }
        auto allFinished = [&waits] {
            for (const Wait& wait : waits) {
                if (!wait.finished->load()) {
                    return false;
                }
            }
            return true;
        };
        if (Interaction* interaction = CurrentInteraction()) {
            while (!interaction->WaitWhileResponsive(allFinished, 1000)) {
            }
        }
        for (Wait& wait : waits) {
            wait.thread.join();
        }
    }

  private:
    struct Wait {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    static void WaitFor(pid_t pid, int failureId, unsigned failureType) {
        std::optional<int> status;
        while (!(status = Reap(pid, false))) {
            if (g_reportsStopped.load()) {
                return;  // the composer may stay open; the program does not wait for it
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kComposerPollMs));
        }
        if (*status != 0 && !g_reportsStopped.load()) {
            ShowMessageId(failureId, failureType);
        }
    }

    void JoinFinished() {
        for (auto it = waits_.begin(); it != waits_.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = waits_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex lock_;
    std::vector<Wait> waits_;
};

ComposerWaits& TheComposerWaits() {
    static ComposerWaits waits;
    return waits;
}

}  // namespace

int MailSession::Load() {
    std::lock_guard guard(g_lock);
    g_program.clear();
    const char* searchPath = std::getenv("PATH");
    std::string_view rest = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    bool sawUnusable = false;
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        // An empty entry of the search path means the current folder.
        const std::string folder = part.empty() ? std::string(1, '.') : std::string(part);
        const std::string candidate = JoinPath(folder, kMailProgramName);
        if (IsRegularFile(candidate)) {
            if (access(candidate.c_str(), X_OK) == 0) {
                g_program = candidate;
                return kMailLoaded;
            }
            sawUnusable = true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return sawUnusable ? kMailProgramUnusable : kMailNoProgram;
}

int MailSession::Unload() {
    std::lock_guard guard(g_lock);
    g_program.clear();
    return 0;
}

bool MailSession::Loaded() {
    std::lock_guard guard(g_lock);
    return !g_program.empty();
}

std::string MailSession::ProgramPath() {
    std::lock_guard guard(g_lock);
    return g_program;
}

std::vector<std::string> MailSession::Arguments(const MailMessage& message,
                                                const std::vector<std::string>& attachPaths) {
    // The texts are kept as Windows-1252 bytes; the composer is told they come as UTF-8.
    std::vector<std::string> arguments = {"--utf8", "--subject", Utf8From1252(message.subject),
                                          "--body", Utf8From1252(message.body)};
    for (const std::string& path : attachPaths) {
        arguments.push_back("--attach");
        arguments.push_back(path);
    }
    return arguments;
}

int MailSession::SendMail(const MailMessage& message) {
    const pid_t pid = StartMail(message);
    return pid < 0 ? -1 : *Reap(pid, true);
}

pid_t MailSession::StartMail(const MailMessage& message) {
    const std::string program = ProgramPath();
    if (program.empty()) {
        return -1;
    }
    std::vector<std::string> attachPaths;
    for (const MailAttachment& attachment : message.attachments) {
        std::optional<std::string> path = PrepareAttachment(attachment);
        if (!path) {
            return -1;
        }
        attachPaths.push_back(std::move(*path));
    }
    return Spawn(program, Arguments(message, attachPaths));
}

void StopMailReports() {
    TheComposerWaits().StopAndJoin();
}

bool SendMailWithAttachments(const MailMessage& message, int failureId, unsigned failureType) {
    std::optional<int> status = -1;
    if (MailSession::Load() == kMailLoaded) {
        const pid_t pid = MailSession::StartMail(message);
        if (pid > 0) {
            Interaction* interaction = CurrentInteraction();
            if (interaction == nullptr) {
                status = Reap(pid, true);
            } else {
                interaction->WaitWhileResponsive(
                    [&status, pid] {
                        status = Reap(pid, false);
                        return status.has_value();
                    },
                    kMailHandOffMs);
            }
            if (!status) {
                // A composer that stays open: the rest of the wait is not the window's.
                TheComposerWaits().Start(pid, failureId, failureType);
            }
        }
    }
    if (status && *status != 0) {
        ShowMessageId(failureId, failureType);
    }
    MailSession::Unload();
    return !status || *status == 0;
}

int ShowSendMenu() {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        return 0;
    }
    switch (interaction->PopupMenu({NamedString("Email"), NamedString("File")})) {
        case 0:
            return kSendByEmail;
        case 1:
            return kSendToFile;
        default:
            return 0;
    }
}

}  // namespace kx
