#pragma once
// The modal download window: fetches a list of URLs into their local paths one after the other,
// shows what the transfer is doing, and ends with OK (1) one second after the last file is in, or
// Cancel (2) when the user cancels or the transfer cannot begin.

#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/DownloadTransfer.h"

namespace kx {

class CSkinButton;
class QtMessageTarget;

class DownloadDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // The status text is Windows-1252 bytes, shown until the first progress report. Without a
    // factory (or with an empty one) the files come through the download stream over libcurl
    // (FeedDownloadTransfer).
    DownloadDialog(std::vector<std::string> urls, std::vector<std::string> destinations,
                   const std::string& statusText, DownloadTransferFactory factory,
                   QWidget* parent = nullptr);
    DownloadDialog(std::vector<std::string> urls, std::vector<std::string> destinations,
                   const std::string& statusText, QWidget* parent = nullptr);
    ~DownloadDialog() override;

    // Whether a connection to the internet exists; asked once when the dialog opens. By default
    // the system is dialled if need be and asked (InternetAutodial, InternetConnected).
    void SetConnectivityCheck(std::function<bool()> connected) {
        connected_ = std::move(connected);
    }

    // Opens the dialog and starts the first file; Run() does the same modally and returns the
    // result.
    void Begin();
    int Run();

    const QString& StatusText() const { return status_; }
    int CurrentIndex() const { return index_; }
    // The names the files were given: the planned ones, except where one was taken meanwhile.
    const std::vector<std::string>& Destinations() const { return destinations_; }
    bool Downloading() const { return transfer_ != nullptr; }
    CSkinButton* CancelButton() const { return cancel_; }
    int Frame() const { return frame_; }

    // The status text of a progress report (the percent line and the line of its status code).
    static QString ProgressText(const DownloadProgress& progress);

    // Cancel: stops the transfer and ends the dialog with kCancel (ignored once all files are in).
    void reject() override;
    // The user ended it with Cancel (the button or Escape), rather than a failure. The files
    // before CurrentIndex() are complete; the one in transfer left nothing behind.
    bool CancelledByUser() const { return cancelledByUser_; }

  protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void StartFile(int index);
    void FileComplete();
    void Tick();
    // A transfer that cannot complete: says so, then ends the dialog as cancelled.
    void EndFailed(const std::string& message);

    std::vector<std::string> urls_;
    std::vector<std::string> destinations_;
    QString status_;
    DownloadTransferFactory factory_;
    std::function<bool()> connected_;
    std::shared_ptr<QtMessageTarget> target_;
    std::unique_ptr<DownloadTransfer> transfer_;
    CSkinButton* cancel_;
    QTimer animation_;
    int index_ = 0;
    bool cancelledByUser_ = false;
    uint32_t progress_ = 0;
    uint32_t maximum_ = 0;
    int frame_ = 0;
    bool finished_ = false;
};

}  // namespace kx
