/*
 * Routes every message box through one replaceable process-wide hook. Without a hook, the text is
 * printed and the default button answers. It also counts the messages that report a failure or a
 * refusal.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "res/Strings.h"

namespace kx {
namespace {

// Function-local statics are built on first use, so they exist even when another static calls in
// during initialisation.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

std::atomic<uint64_t> shownCount{0};

int ShowThroughHook(const std::string& text, unsigned type) {
    // The hook is copied under the lock and called outside it, so a long-running dialog never
    // holds the lock and a hook may itself call SetMessageBoxHook.
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (hook) {
        return hook(text, type);
    }
    std::fprintf(stderr, "message: %s\n", text.c_str());
    const bool second = (type & MB_DEFBUTTON2) != 0;  // the default button answers
    // The low four bits select the button set; sets not listed here, such as MB_YESNOCANCEL,
    // answer IDOK.
    switch (type & 0xF) {
        case MB_YESNO:
            return second ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return second ? IDCANCEL : IDRETRY;
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        default:
            return IDOK;
    }
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> guard(HookLock());
    MessageBoxHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

uint64_t MessagesShown() {
    return shownCount.load();
}

int ShowMessage(const std::string& text, unsigned type) {
    const int result = ShowThroughHook(text, type);
    // A question answered Yes or OK lets the work go on; every other message stopped it or
    // reported something.
    const bool question = (type & 0xF) != MB_OK;
    // For example, MB_YESNO answered IDNO is counted, and a plain MB_OK message is always counted
    // even though it returns IDOK.
    if (!(question && (result == IDYES || result == IDOK))) {
        shownCount.fetch_add(1);
    }
    return result;
}

int ShowMessageId(int id, unsigned type) {
    return ShowMessage(LoadString(id), type);
}

}  // namespace kx
