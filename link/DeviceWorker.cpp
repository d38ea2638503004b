/*
 * Runs every cartridge operation in one shape. RunDeviceOperation opens the link, runs the
 * exchange and sorts how it ended into an ExchangeEnd. FinishDeviceOperation then closes the link
 * and posts the completion message. The progress helpers post text and position messages to an
 * optional target and do nothing when it is null.
 */
#include "link/DeviceWorker.h"

#include "link/UsbId.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"

namespace kx {

ExchangeEnd RunDeviceOperation(const DeviceOperation& operation) {
    DeviceLink& link = operation.link ? *operation.link : TheDeviceLink();
    // The result is ignored: a missing cartridge shows up as a CUsbException from the first
    // packet.
    link.EnsureOpen();
    ExchangeEnd end = ExchangeEnd::Completed;
    try {
        if (operation.exchange) {
            operation.exchange(link);
        }
    } catch (const CUsbException& failure) {
        // onUsbFailure runs inside the catch, before the link is closed and before the completion
        // is posted.
        end = ExchangeEnd::UsbFailed;
        if (operation.onUsbFailure) {
            operation.onUsbFailure(failure);
        }
    } catch (...) {
        // Any other failure still closes the link and reports completion, or the starter
        // would wait for ever with its window disabled.
        end = ExchangeEnd::Broke;
    }
    // Reached on every path, because both catches swallow what they catch.
    FinishDeviceOperation(operation);
    return end;
}

// Any end other than UsbFailed gives the broke-off outcome, since nothing has told the user about
// it yet.
Outcome BrokenExchangeOutcome(ExchangeEnd end) {
    if (end == ExchangeEnd::UsbFailed) {
        return ToldOutcome(Ending::Failed);
    }
    return FailedOutcome(NamedString("OperationBrokeOff"));
}

// The link is closed before the completion is posted, so by the time the starter can react to the
// completion, the link is already closed.
void FinishDeviceOperation(const DeviceOperation& operation) {
    DeviceLink& link = operation.link ? *operation.link : TheDeviceLink();
    link.CloseCartridge();
    if (operation.notify) {
        WindowMessage done;
        done.id = operation.completionMessage;
        done.wParam = operation.completionCode;
        operation.notify->Post(std::move(done));
    }
}

std::thread StartDeviceWorker(DeviceOperation operation) {
    // The thread owns the moved operation. Its ExchangeEnd is dropped, and the starter learns of
    // the end only through the completion message.
    return std::thread([operation = std::move(operation)] { RunDeviceOperation(operation); });
}

void PostProgressText(MessageTarget* progress, std::string text) {
    if (!progress) {
        return;
    }
    WindowMessage message;
    message.id = WM_PROGRESS_TEXT;
    message.payload = std::move(text);
    progress->Post(std::move(message));
}

void PostProgressPos(MessageTarget* progress, uint64_t done, int64_t total) {
    if (!progress) {
        return;
    }
    WindowMessage message;
    message.id = WM_PROGRESS_POS;
    // done travels as wParam and total as lParam.
    message.wParam = done;
    message.lParam = total;
    progress->Post(std::move(message));
}

void PostProgress(MessageTarget* progress, std::string text, uint64_t done, int64_t total) {
    PostProgressText(progress, std::move(text));
    PostProgressPos(progress, done, total);
}

// The permission hint is added only when the last search found the cartridge but was refused
// access.
void ShowUsbFailure(int messageId, const DeviceLink& link) {
    ShowMessageId(messageId);
    if (link.LastFailure() == LinkFailure::AccessDenied) {
        ShowMessage(UsbAccessDeniedText(ConfiguredCartridgeUsbId().id));
    }
}

}  // namespace kx
