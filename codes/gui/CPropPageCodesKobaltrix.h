#pragma once
// The cartridge source of the codes view: the cartridge's code list, read again every time the
// page is shown and written back after every edit made on it. The reads and writes run on the
// code-list workers, whose outcomes go to the codes view while the progress window shows their
// counts and the main window stays disabled.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "codes/CodeLibrary.h"
#include "codes/gui/CodesListPair.h"
#include "link/CodeListTransfer.h"
#include "ui/gui/GuiWorker.h"

class QLabel;

namespace kx {

class MessageTarget;
class ProgressDialog;
class DeviceLink;

class CPropPageCodesKobaltrix : public QWidget {
    Q_OBJECT
  public:
    explicit CPropPageCodesKobaltrix(QWidget* parent);
    ~CPropPageCodesKobaltrix() override;

    // Where the workers' outcomes go (the codes view, on the GUI thread; write is true for a
    // write) and the window they keep disabled.
    using WorkerEnded = std::function<void(bool write, const CodeListOutcome& outcome)>;
    void SetWorkerEnded(WorkerEnded ended) { ended_ = std::move(ended); }
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // The link the workers use; null (the default) is the process's own.
    void SetDeviceLink(DeviceLink* link) { link_ = link; }

    // The page is being shown: fill the lists and read the cartridge's list.
    void Activate();

    void Refresh();
    void RefillCheats();
    void StartCartRead();
    void StartCartWrite();
    // The codes view's own write: its text and a self-advancing bar.
    void StartCartWriteWithText(int textId, bool autoAdvance);
    // Closes the progress window once a worker has reported.
    void CloseProgress();

    CodeLibrary& CartList() { return cartList_; }
    int32_t CartListRead() const { return cartListRead_; }
    int32_t CartLinkStatus() const { return cartLinkStatus_; }
    // What the last read found on the cartridge but the list cannot show.
    const CartListShortfall& Shortfall() const { return shortfall_; }
    // The note under the lists that says so (hidden while there is nothing to say).
    QLabel* ShortfallNote() const { return shortfallNote_; }
    // The last write ended with the list unwritten while the cartridge still holds entries the
    // list cannot show (the user said No, or the cartridge refused): the list no longer shows
    // what the cartridge holds and is read again.
    bool WriteHeldBack() const;
    CodesListPair& Lists() { return lists_; }
    ProgressDialog* Progress() const { return progress_.get(); }
    bool WorkerStarted() const { return worker_.Running(); }
    // Waits for the last worker's thread to end (it has posted its completion by then).
    void JoinWorker();

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void StartWorker(bool write, int textId, bool forward, bool autoAdvance);
    void OnListCommand(int controlId, int code);
    void ShowShortfallNote();

    CodeLibrary cartList_;
    int32_t cartListRead_ = 0;
    int32_t cartLinkStatus_ = -1;
    CartListShortfall shortfall_;
    bool lastWasWrite_ = false;
    bool written_ = false;
    CodesListPair lists_;
    QLabel* shortfallNote_;
    WorkerEnded ended_;
    QWidget* mainWindow_ = nullptr;
    DeviceLink* link_ = nullptr;
    std::unique_ptr<ProgressDialog> progress_;
    std::shared_ptr<MessageTarget> progressTarget_;
    // Last: joined before the list and the progress target it uses go away.
    GuiWorker worker_{this};
};

}  // namespace kx
