#pragma once
// Handing a message with file attachments to the user's mail program. There is no mail library
// to bind to here: the desktop's `xdg-email` opens the user's own composer, so "loading" the
// session means finding that program and sending means running it and waiting for it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kx {

struct MailAttachment {
    std::string path;  // the file to attach
    // The name the recipient sees. Empty, or the same as the file's own name: the file is attached
    // where it lies. Otherwise a copy under this name goes into a fresh temporary folder, since
    // the composer takes the name from the file.
    std::string name;
};

// Subject and body are Windows-1252 bytes; no recipients: the user picks them in the composer.
struct MailMessage {
    std::string subject;
    std::string body;
    std::vector<MailAttachment> attachments;
};

enum MailLoadResult : int {
    kMailLoaded = 0,
    kMailNoProgram = 2,        // no `xdg-email` on the search path
    kMailProgramUnusable = 4,  // one is there but cannot be run
};

// Process-wide, used from the user-interface thread.
class MailSession {
  public:
    static int Load();
    // Forgets the program found; returns 0.
    static int Unload();
    static bool Loaded();
    // The program Load() found; empty when not loaded.
    static std::string ProgramPath();

    // Runs the composer with the message and waits for it to end. 0 on success; non-zero when
    // not loaded, when an attachment cannot be prepared, or when the program fails.
    static int SendMail(const MailMessage& message);
    // Starts the composer with the message without waiting; its process id, or -1 when not
    // loaded, when an attachment cannot be prepared, or when it cannot be started.
    static pid_t StartMail(const MailMessage& message);

    // The arguments SendMail passes after the program's name.
    static std::vector<std::string> Arguments(const MailMessage& message,
                                              const std::vector<std::string>& attachPaths);
};

// The whole hand-off of a caller: load, send, on any failure show the caller's message
// (`failureId` with `failureType`), unload. The caller waits at most a moment for the mail
// program (through the interaction, so a window keeps painting); a program still running then is
// waited for on a thread of its own, which shows the failure message if it fails. True unless it
// is known to have failed.
bool SendMailWithAttachments(const MailMessage& message, int failureId, unsigned failureType);

// From now on a mail program ending in failure is not reported (the program is closing): the
// threads waiting for open composers end and are joined (a failure message already showing is
// let finish first).
void StopMailReports();

// The "Email" / "File" pop-up menu; the chosen command, 0 when dismissed.
enum SendMenuCommand : int { kSendByEmail = 32779, kSendToFile = 32780 };
int ShowSendMenu();

}  // namespace kx
