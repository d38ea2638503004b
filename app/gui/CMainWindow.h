#pragma once
// The program's one top-level window: frameless, rounded, drawn from skin pictures. It hosts the
// codes view or the saves view, switches their sources, opens dropped and handed-over files by
// their ending, shows the connection meter, the search activity bars and the statistics, and
// acts on the messages of the online-search worker. The upgrade is its UpgradeFlow's.

#include <QDialog>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/InstanceRequest.h"
#include "app/MainStatistics.h"
#include "res/ControlIds.h"

class QLabel;

namespace kx {

class BusyWindow;
class CCodesPage;
class CSavesPage;
class CSkinButton;
class FramelessDrag;
class ProgressDialog;
class QtMessageTarget;
class ReadoutLabel;
class SoundOutput;
class UpgradeFlow;
struct Outcome;

class CMainWindow : public QDialog {
    Q_OBJECT
  public:
    // Control ids of the buttons.
    enum ButtonId {
        kClose = Ctl::Close,
        kMinimize = Ctl::Minimize,
        kHelp = Ctl::Help,
        kUpgrade = Ctl::Upgrade,
        kCodes = Ctl::CodesView,
        kSaves = Ctl::SavesView,
        kCartridge = Ctl::Cartridge,
        kPcDatabase = Ctl::PcDatabase,
        kOnline = Ctl::Online,
    };

    // Shows a help page in the browser; false when nothing could show it.
    using UrlOpener = std::function<bool(const QUrl& url)>;

    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    // Before the window runs: the page to start on and a file named on the command line.
    void SetStartPage(int page) { startPage_ = page; }
    void SetOpenedFile(const std::string& path);

    // The window's initialisation; runs once, when it is first shown.
    void Initialise();
    bool Initialised() const { return initialised_; }

    void ShowView(int view);
    int CurrentView() const { return currentView_; }
    void HandleOpenedFile(const std::string& path);
    void HandleInstanceRequest(const InstanceRequest& request);
    // Every file of a drop, in order.
    void HandleDroppedUrls(const QList<QUrl>& urls);

    // The commands of the buttons.
    void Command(int id);
    void OpenHelp();

    // The upgrade, firmware flash and setup launch behind the Upgrade button and opened files.
    UpgradeFlow& Upgrade() const { return *upgrade_; }
    // The flow's commands and state as the tests reach them.
    void DownloadAndFlashFirmware();
    bool ReadAndFlashFirmware(const std::string& path);
    void SetUpdateCheckDelay(int ms);
    bool FlashRunning() const;
    bool UpgradeCheckRunning() const;
    BusyWindow* Busy() const;
    ProgressDialog* Progress() const;
    bool SetupStarted() const;

    // Where the workers post.
    std::shared_ptr<QtMessageTarget> Target() const { return target_; }

    // The timers' work, callable directly.
    void Tick101();
    void Tick113();

    // Seams for the few things that cannot run here, and for the tests.
    void SetConnectivityCheck(std::function<bool()> connected) {
        connected_ = std::move(connected);
    }
    void SetUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    // Where the start-up sound plays (the computer's audio output unless a test gives another).
    void SetSoundOutput(std::unique_ptr<SoundOutput> output);

    // What the tests look at.
    CSkinButton* Button(int id) const;
    CCodesPage* CodesPage() const { return codesPage_; }
    CSavesPage* SavesPage() const { return savesPage_; }
    int Highlighted(int id) const;
    int MeterLevel() const { return meterLevel_; }
    void SetMeterLevel(int level) { meterLevel_ = level; }
    int ActivityCount() const { return activityCount_; }
    const StatisticsTexts& Statistics() const { return statistics_; }
    int OnlineRebuilds() const { return onlineRebuilds_; }
    static QString HelpIndexPath();
    // Smooth translucent corners (where the window system composites) or the mask of the
    // rounded shape; the constructor chooses by WindowSystemComposites().
    void UseTranslucentCorners(bool translucent);
    bool TranslucentCorners() const { return translucentCorners_; }
    const QRegion& Shape() const { return shape_; }

    // Runs once when the window is about to close, before it goes from the screen.
    void SetClosingHook(std::function<void()> hook) { closingHook_ = std::move(hook); }

    // Ends the window's modal run with this result; the timers stop first.
    void done(int result) override;
    void setVisible(bool visible) override;

  protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    CSkinButton* MakeButton(int id, int normal, int hover, int pressed, QRect place, int tooltip,
                            const char* captionKey);
    void SetViewBitmaps();
    void PaintSkin();
    QPainterPath SmoothShape() const;
    void Highlight(int sourceButton);
    void OnSourceButton(int id);
    void OnOnlineResults(bool final, int64_t kind);
    void RebuildOnlineResults(int64_t kind, bool final);
    void TellFirmwareOutcome(const Outcome& outcome);
    void RefreshStatistics(bool force);
    void UpdateStatisticsReadouts();
    std::vector<QWidget*> TabChain() const;
    StatisticsFigures GatherFigures() const;
    void WaitForOwnSearch();

    std::shared_ptr<QtMessageTarget> target_;
    QRegion shape_;
    bool translucentCorners_ = false;
    std::map<int, CSkinButton*> buttons_;
    std::map<int, int> highlight_;
    CCodesPage* codesPage_ = nullptr;
    CSavesPage* savesPage_ = nullptr;
    FramelessDrag* drag_ = nullptr;
    QTimer timer101_;
    QTimer timer113_;
    QTimer timer119_;

    int startPage_ = 1;
    int currentView_ = 0;
    std::string openedFile_;
    bool fileGiven_ = false;
    bool initialised_ = false;
    bool placed_ = false;

    int meterLevel_ = 0;
    int shownMeterLevel_ = -1;
    int activityCount_ = 0;
    StatisticsTexts statistics_;
    ReadoutLabel* statisticsReadouts_[3] = {};
    uint64_t diskFreeCodes_ = 0;
    uint64_t diskFreeSaves_ = 0;

    qint64 lastPartialRebuildMs_ = -1;
    int onlineRebuilds_ = 0;

    std::function<bool()> connected_;
    UrlOpener urlOpener_;
    std::unique_ptr<UpgradeFlow> upgrade_;
    std::function<void()> closingHook_;
    std::unique_ptr<SoundOutput> sound_;
};

}  // namespace kx
