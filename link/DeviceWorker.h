#pragma once
// The common shape of every operation on the cartridge: on its own thread, open the link
// (without testing the result: a missing cartridge surfaces as the first failed packet), run
// the exchange, handle a CUsbException, always close the link, always post the completion.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "link/DeviceLink.h"
#include "platform/MessageTarget.h"
#include "platform/Outcome.h"

namespace kx {

struct DeviceOperation {
    DeviceLink* link = nullptr;       // null: the process's link
    MessageTarget* notify = nullptr;  // receives the completion message
    uint32_t completionMessage = WM_WORKER_DONE;
    uint64_t completionCode = 0;  // wParam of the completion message
    // The exchange; may throw CUsbException.
    std::function<void(DeviceLink&)> exchange;
    // Called on a CUsbException after the exchange stopped (restore flags, show the message).
    std::function<void(const CUsbException&)> onUsbFailure;
};

// How the exchange of an operation ended, as seen from the worker shape.
enum class ExchangeEnd {
    Completed,  // the exchange returned (it may still have been refused: it knows)
    UsbFailed,  // a CUsbException stopped it; onUsbFailure has run
    Broke,      // anything else stopped it
};

// Runs the operation on the calling thread in the worker shape.
ExchangeEnd RunDeviceOperation(const DeviceOperation& operation);
// The outcome of an exchange that did not complete: after a CUsbException the operation's
// onUsbFailure has told the user (failed, told); anything else failed without a word, so the
// outcome says that the operation broke off.
Outcome BrokenExchangeOutcome(ExchangeEnd end);
// Its end alone, for an operation refused before any exchange: close the link, post the
// completion, as every worker does.
void FinishDeviceOperation(const DeviceOperation& operation);
// Starts it on a new thread; the caller joins or detaches the thread.
std::thread StartDeviceWorker(DeviceOperation operation);

// Posts WM_PROGRESS_TEXT (the text as payload) then WM_PROGRESS_POS (done, total).
void PostProgress(MessageTarget* progress, std::string text, uint64_t done, int64_t total);
void PostProgressText(MessageTarget* progress, std::string text);
void PostProgressPos(MessageTarget* progress, uint64_t done, int64_t total);

// Shows the operation's failure message (as a rule string 384) and, when the last search found
// the cartridge but could not open it for lack of permission, how to let this user open it.
void ShowUsbFailure(int messageId, const DeviceLink& link);

}  // namespace kx
