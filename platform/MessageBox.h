#pragma once
// Every message box of the program goes through one hook. The GUI installs the skinned
// message box; the command-line companion prints; tests answer from a script.

#include <cstdint>
#include <functional>
#include <string>

namespace kx {

// Button part of a message-box type (its low four bits); the icon bits are only carried along.
enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    // The second button (No, Cancel) is the default: Enter gives its result.
    MB_DEFBUTTON2 = 0x100,
};

enum MessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The text is Windows-1252 bytes.
using MessageBoxHook = std::function<int(const std::string& text, unsigned type)>;

// Installs the hook for the whole process and returns the one it replaces. Without a hook a
// message is written to standard error and answered with its default button (the first, or the
// second with MB_DEFBUTTON2).
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

int ShowMessage(const std::string& text, unsigned type = MB_OK);
// How many messages so far told of a failure or a refusal: every message except a question
// answered Yes or OK. For tests only: what an operation did is its outcome (platform/Outcome.h),
// never how many messages it showed.
uint64_t MessagesShown();
// Shows the string-table text of this id.
int ShowMessageId(int id, unsigned type = MB_OK);

}  // namespace kx
