/*
 * The frameless main window: it paints the skin, the selected source's plate, the activity bars,
 * the statistics cells and the connection meter itself, hosts the codes and saves pages, and sends
 * every skin button's click through Command. Two timers drive the indicators: the 50 ms tick polls
 * button hover and steps the meter, and the 500 ms tick advances the activity bars and recomputes
 * the statistics. Files that are dropped, given on the command line or handed over by a second
 * copy all pass through HandleOpenedFile. Online search messages reach customEvent, and their
 * results go to the pages under the search's result lock. Initialise runs once, on the first show.
 * Destruction detaches the message target, waits for the upgrade flow, and then waits for any
 * search this window started.
 */
#include "app/gui/CMainWindow.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/MainIndicators.h"
#include "app/OpenedFile.h"
#include "app/gui/MainWindowSkin.h"
#include "app/gui/UpgradeFlow.h"
#include "codes/CodesCommands.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/DeviceWorker.h"
#include "link/SaveTransfer.h"
#include "online/Internet.h"
#include "online/OnlineSearch.h"
#include "platform/Interaction.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/BitmapIds.h"
#include "res/Constants.h"
#include "res/SoundIds.h"
#include "res/Strings.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CSavesPage.h"
#include "ui/gui/AddToolTip.h"
#include "ui/gui/BrowserLink.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/DoneNotice.h"
#include "ui/gui/FramelessDrag.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/QtSoundOutput.h"
#include "ui/gui/ReadoutLabel.h"
#include "ui/gui/RoundedRegion.h"
#include "ui/gui/Skin.h"
#include "ui/gui/SplashWindow.h"
#include "ui/gui/WindowCompositing.h"
#include "ui/gui/WindowMessageEvent.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {

namespace {

// These are the left edges of the three statistics columns and the tops of their rows. Each cell
// is 46 x 13 pixels, so column 1, row 2 covers x 403 to 448 and y 512 to 524.
constexpr int kStatisticsColumns[3] = {186, 403, 623};
constexpr int kStatisticsRows[3] = {474, 493, 512};
constexpr int kCellWidth = 46;
constexpr int kCellHeight = 13;
const QColor kStatisticsBackground(0xE2, 0xE2, 0xE2);
// This is the meter bitmap's area. It is invalidated on its own when the level changes.
const QRect kMeterRect(698, 460, 32, 74);
// This covers all six activity bars. The last bar starts at 524 + 17 × 5 = 609 and is 9 wide, so
// the rectangle is 94 pixels wide.
const QRect kActivityRect(524, 40, 17 * 5 + 9, 35);
// The diameter of the window's rounded corners.
constexpr int kCornerDiameter = 60;
// Partial online results are rebuilt at most this often.
constexpr qint64 kPartialRebuildMs = 200;

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Builds the text of a statistics readout. Rows whose value trims to nothing are left out, so
// {Cheats "12", Games ""} gives "Cheats: 12".
QString JoinRows(std::initializer_list<std::pair<const char*, std::string>> rows) {
    QStringList parts;
    for (const auto& [label, value] : rows) {
        const QString text = FromCore(value).trimmed();
        if (!text.isEmpty()) {
            parts << QString::fromLatin1(label) + ": " + text;
        }
    }
    return parts.join(", ");
}

}  // namespace

// Only sizes and places things; nothing is started here. The timers, the splash and the first view
// wait for Initialise on the first show.
CMainWindow::CMainWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      target_(QtMessageTarget::Create(this)),
      upgrade_(std::make_unique<UpgradeFlow>(this)),
      sound_(std::make_unique<QtSoundOutput>()) {
    setWindowTitle(FromCore(LoadString(Str::ProgramName)));
    setObjectName("KobaltrixGBA");
    setAcceptDrops(true);
    // The installed icon when the desktop has it, else the skin's cartridge picture.
    setWindowIcon(QIcon::fromTheme("kobaltrix", QIcon(Skin::Bitmap(Bmp::Splash))));
    // This is the meter's only source of the connection state. Tick101 treats an empty callable as
    // no connection.
    connected_ = [] { return InternetConnected(); };

    // The window is as wide as the top bitmap and as tall as the top plus one lower part. The size
    // is fixed, so every absolute position below stays valid.
    const int width = Skin::SizeOf(MainWindowSkin::Top()).width();
    const int height = Skin::SizeOf(MainWindowSkin::Top()).height() +
                       Skin::SizeOf(MainWindowSkin::Lower(1)).height();
    setFixedSize(width, height);
    // The rounded outline, inset 2 pixels, is kept for setMask and for the clip in PaintSkin when
    // the corners cannot be translucent.
    shape_ = RoundedRegion(QRect(2, 2, width - 3, height - 3), kCornerDiameter);
    // Whether the window system composites decides which of the two corner treatments
    // UseTranslucentCorners sets up.
    UseTranslucentCorners(WindowSystemComposites());

    // Close and Minimize pass no caption key, so MakeButton turns their caption drawing off; they
    // get an accessible name instead.
    MakeButton(kClose, Bmp::CloseNormal, Bmp::CloseHover, Bmp::ClosePressed, {703, 18, 19, 19},
               Str::CloseTip, nullptr)
        ->setAccessibleName(FromCore(NamedString("AppNameClose")));
    MakeButton(kMinimize, Bmp::MinimizeNormal, Bmp::MinimizeHover, Bmp::MinimizePressed,
               {681, 18, 19, 19}, Str::MinimizeTip, nullptr)
        ->setAccessibleName(FromCore(NamedString("AppNameMinimize")));
    MakeButton(kHelp, Bmp::HelpNormal, Bmp::HelpHover, Bmp::HelpPressed, {638, 18, 40, 19},
               Str::HelpTip, "AppCaptionHelp");
    MakeButton(kUpgrade, Bmp::UpgradeNormal, Bmp::UpgradeHover, Bmp::UpgradePressed,
               {647, 57, 68, 22}, Str::UpgradeTip, "AppCaptionUpgrade");
    // Codes starts with its selected bitmap in all three states. SetViewBitmaps sets both view
    // buttons properly once a view is shown.
    MakeButton(kCodes, Bmp::CodesViewSelected, Bmp::CodesViewSelected, Bmp::CodesViewSelected,
               {294, 122, 118, 47}, Str::CodesViewTip, "AppCaptionCodes");
    MakeButton(kSaves, Bmp::SavesViewNormal, Bmp::SavesViewHover, Bmp::SavesViewPressed,
               {469, 122, 118, 47}, Str::SavesViewTip, "AppCaptionSaves");
    // Each source button draws its caption inside a text rectangle that is narrower than the
    // button.
    MakeButton(kCartridge, Bmp::CartridgeCodesNormal, Bmp::CartridgeCodesHover,
               Bmp::CartridgeCodesPressed, {77, 436, 127, 35}, Str::CartridgeCodesTip,
               "AppCaptionCartridge")
        ->SetTextRect(QRect(QPoint(10, 10), QPoint(110, 21)));
    MakeButton(kPcDatabase, Bmp::PcDatabaseNormal, Bmp::PcDatabaseHover, Bmp::PcDatabasePressed,
               {291, 436, 128, 35}, Str::PcDatabaseTip, "AppCaptionPc")
        ->SetTextRect(QRect(QPoint(10, 10), QPoint(114, 21)));
    MakeButton(kOnline, Bmp::OnlineNormal, Bmp::OnlineHover, Bmp::OnlinePressed,
               {504, 436, 156, 35}, Str::WebSiteTip, "AppCaptionOnline")
        ->SetTextRect(QRect(QPoint(10, 10), QPoint(142, 21)));

    // Both pages fill the page frame.
    codesPage_ = new CCodesPage(this);
    codesPage_->setGeometry(MainWindowSkin::PageRect());
    codesPage_->SetMainWindow(this, target_.get());
    // The page's source index k maps to button kCartridge + k. OnSourceButton and PaintSkin undo
    // this by subtracting kCartridge.
    connect(codesPage_, &CCodesPage::SourceRequested, this,
            [this](int source) { OnSourceButton(kCartridge + source); });
    codesPage_->hide();
    savesPage_ = new CSavesPage(this);
    savesPage_->SetMainWindow(this, target_.get());
    savesPage_->setGeometry(MainWindowSkin::PageRect());
    savesPage_->hide();
    for (auto& [id, button] : buttons_) {
        button->raise();  // above the pages where they meet
    }

    drag_ = new FramelessDrag(this, QRect(QPoint(30, 100), QPoint(730, 530)));

    // Each readout reaches 80 pixels left of its column, plus one cell width. It spans all three
    // rows: 512 + 13 − 474 = 51 pixels high.
    const int statisticsWidth = kCellWidth + 80;
    const int statisticsHeight = kStatisticsRows[2] + kCellHeight - kStatisticsRows[0];
    for (int column = 0; column < 3; ++column) {
        static const char* const kNames[3] = {"Kobaltrix statistics", "PC Database statistics",
                                              "Online statistics"};
        statisticsReadouts_[column] =
            new ReadoutLabel(this, QString::fromLatin1(kNames[column]),
                             QRect(kStatisticsColumns[column] - 80, kStatisticsRows[0],
                                   statisticsWidth, statisticsHeight));
    }
    // This is paired with ClearPlacementAnchor in the destructor.
    SetPlacementAnchor(this);

    // The 50 ms tick drives hover and the meter, and the 500 ms tick drives the bars and the
    // statistics. The 30 s timer runs with an empty handler.
    timer101_.setInterval(50);
    timer113_.setInterval(500);
    timer119_.setInterval(30000);
    connect(&timer101_, &QTimer::timeout, this, &CMainWindow::Tick101);
    connect(&timer113_, &QTimer::timeout, this, &CMainWindow::Tick113);
    connect(&timer119_, &QTimer::timeout, this, [] {});
    // A finished firmware flash is reported through TellFirmwareOutcome on the page of the view
    // being shown.
    connect(upgrade_.get(), &UpgradeFlow::FirmwareFlashEnded, this,
            &CMainWindow::TellFirmwareOutcome);
}

// The message target is detached first. Only then are the upgrade flow's workers and this window's
// own search waited for.
CMainWindow::~CMainWindow() {
    ClearPlacementAnchor(this);
    target_->Detach();
    upgrade_.reset();  // waits for its workers
    WaitForOwnSearch();
}

// Every skin button starts in state 1 (not selected) without hover. It is stored under its id so
// Button() finds it, and its clicks reach Command with that id.
CSkinButton* CMainWindow::MakeButton(int id, int normal, int hover, int pressed, QRect place,
                                     int tooltip, const char* captionKey) {
    auto* button = new CSkinButton(this, id);
    button->SetBitmaps(normal, hover, pressed);
    button->setGeometry(place);
    if (captionKey != nullptr) {
        button->setText(FromCore(NamedString(captionKey)));
    } else {
        button->SetCaptionDrawn(false);
    }
    button->SetState(1, false);
    AddToolTip(button, tooltip);
    connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    buttons_[id] = button;
    return button;
}

// Returns null for an id that was never made. Most callers here dereference the result directly,
// relying on the ids made in the constructor.
CSkinButton* CMainWindow::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Returns 0 for an unknown id; otherwise the button's state, where 2 means selected and 1 means
// not.
int CMainWindow::Highlighted(int id) const {
    CSkinButton* button = Button(id);
    return button == nullptr ? 0 : button->State();
}

// The new output is used for sounds played after the call, such as the start-up sound in
// Initialise.
void CMainWindow::SetSoundOutput(std::unique_ptr<SoundOutput> output) {
    sound_ = std::move(output);
}

// The path is only remembered here. Initialise handles it once the pages are up, and clears
// fileGiven_ so it is handled a single time.
void CMainWindow::SetOpenedFile(const std::string& path) {
    openedFile_ = path;
    fileGiven_ = true;
}

void CMainWindow::setVisible(bool visible) {
    // placed_ makes the placement happen on the first show only. Later shows keep wherever the
    // user has dragged the window.
    if (visible && !placed_) {
        // Placed before the window exists on the screen: a move while it is being mapped can
        // leave the toolkit believing in another position than the window manager's, and every
        // window centred on this one would then open somewhere else.
        placed_ = true;
        if (QScreen* screen = this->screen()) {
            // Wholly on the screen; on one too small, with the title strip and Close on it.
            const QRect area = screen->availableGeometry();
            move(PlaceOnScreen(size(), area.center(), area));
        }
    }
    QDialog::setVisible(visible);
}

// The guard leaves later shows alone; Initialise checks initialised_ again itself.
void CMainWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!initialised_) {
        Initialise();
    }
}

void CMainWindow::Initialise() {
    if (initialised_) {
        return;
    }
    initialised_ = true;
    SplashWindow::ShowSplash(this);
    timer101_.start();
    timer113_.start();
    timer119_.start();
    // The window may have been built before the PC code database and the save store were
    // loaded: the pages show what is there now, whichever view comes first.
    codesPage_->PcDatabasePage()->Activate();
    savesPage_->RefreshSaves();
    // startPage_ 2 shows the saves view; any other stored value, 0 included, shows the codes view.
    ShowView(startPage_ == 2 ? 2 : 1);
    if (fileGiven_) {
        fileGiven_ = false;
        // The file is handled after the first view is shown, because HandleOpenedFile switches
        // views and highlights sources of its own.
        HandleOpenedFile(openedFile_);
    }
    // A greeting only: it plays on while the start goes on, and where there is no audio output
    // nothing is heard and nothing said.
    PlaySound(*sound_, Snd::StartUp);
    // Both views' figures measure the disk of the program folder once.
    diskFreeCodes_ = DiskFreeBytes(ProgramDirectory);
    diskFreeSaves_ = DiskFreeBytes(ProgramDirectory);
    // Forced, so the readouts are filled even if the texts happen to equal the defaults.
    RefreshStatistics(true);
}

// The selected view's button uses its selected bitmap for all three mouse states, so hovering or
// pressing it changes nothing. The cartridge button swaps between its codes and saves pictures.
// Each button's current hover is passed on, so a button under the mouse stays lit.
void CMainWindow::SetViewBitmaps() {
    const bool codes = currentView_ == 1;
    Button(kCodes)->SetBitmaps(codes ? Bmp::CodesViewSelected : Bmp::CodesViewNormal,
                               codes ? Bmp::CodesViewSelected : Bmp::CodesViewHover,
                               codes ? Bmp::CodesViewSelected : Bmp::CodesViewPressed);
    Button(kSaves)->SetBitmaps(codes ? Bmp::SavesViewNormal : Bmp::SavesViewSelected,
                               codes ? Bmp::SavesViewHover : Bmp::SavesViewSelected,
                               codes ? Bmp::SavesViewPressed : Bmp::SavesViewSelected);
    Button(kCartridge)
        ->SetBitmaps(codes ? Bmp::CartridgeCodesNormal : Bmp::CartridgeSavesNormal,
                     codes ? Bmp::CartridgeCodesHover : Bmp::CartridgeSavesHover,
                     codes ? Bmp::CartridgeCodesPressed : Bmp::CartridgeSavesPressed);
    Button(kCodes)->SetState(codes ? 2 : 1, Button(kCodes)->Hover());
    Button(kSaves)->SetState(codes ? 1 : 2, Button(kSaves)->Hover());
}

// Puts exactly the matching source button in state 2. An id that is none of the three leaves all
// of them at 1.
void CMainWindow::Highlight(int sourceButton) {
    for (int id : {kCartridge, kPcDatabase, kOnline}) {
        CSkinButton* button = Button(id);
        button->SetState(id == sourceButton ? 2 : 1, button->Hover());
    }
    // Repaints the strip under the source buttons, so the plate drawn in PaintSkin moves with the
    // selection.
    update(QRect(60, 426, 620, 50));
}

void CMainWindow::ShowView(int view) {
    if (view != 1 && view != 2) {
        view = 1;  // a stored page other than the saves page shows the codes page
    }
    if (view == currentView_) {
        return;
    }
    // currentView_ 0 means no view has been shown yet. On that first call nothing is hidden, and
    // the cartridge list is not re-read.
    const bool switching = currentView_ != 0;
    QWidget* leaving = currentView_ == 1 ? static_cast<QWidget*>(codesPage_) : savesPage_;
    if (switching) {
        leaving->hide();
    }
    currentView_ = view;
    // The tooltips are set on every change, so the cartridge button describes codes or saves to
    // match the view.
    AddToolTip(Button(kPcDatabase), Str::PcDatabaseTip);
    AddToolTip(Button(kCartridge), view == 1 ? Str::CartridgeCodesTip : Str::CartridgeSaveTip);
    QWidget* page = view == 1 ? static_cast<QWidget*>(codesPage_) : savesPage_;
    page->show();
    if (switching && view == 1 && codesPage_->CodesSource() == kCodesSourceCartridge) {
        // The cartridge may have been swapped while the saves view was shown: its list is read
        // again, so that nothing stale is ever written back over it.
        codesPage_->ShowSource(kCodesSourceCartridge);
    }
    SetViewBitmaps();
    // Each page keeps its own source across switches, and the button for that source is the one
    // highlighted.
    Highlight(kCartridge + (view == 1 ? codesPage_->CodesSource() : savesPage_->SavesSource()));
    page->setFocus();
    // Forced, because the cartridge column appears or vanishes and the PC and online figures
    // change kind.
    RefreshStatistics(true);
    update();
}

// kClose goes through done(1), which stops the timers and runs the closing hook first. The three
// source buttons share OnSourceButton.
void CMainWindow::Command(int id) {
    switch (id) {
        case kClose:
            done(1);
            break;
        case kMinimize:
            showMinimized();
            break;
        case kHelp:
            OpenHelp();
            break;
        case kCodes:
            ShowView(1);
            break;
        case kSaves:
            ShowView(2);
            break;
        case kCartridge:
        case kPcDatabase:
        case kOnline:
            OnSourceButton(id);
            break;
        case kUpgrade:
            upgrade_->StartUpgradeCheck();
            break;
        default:
            break;
    }
}

void CMainWindow::OnSourceButton(int id) {
    // For example, kPcDatabase gives source 1, the same PC database source that HandleOpenedFile
    // shows with ShowSource(1).
    const int source = id - kCartridge;
    if (currentView_ == 1) {
        codesPage_->ShowSource(source);
        Highlight(id);
    } else if (id == kCartridge) {
        // The cartridge has no list of saves to show: its button backs up the inserted game's
        // save, and the view shows the PC store it lands in, whatever the backup's outcome.
        Highlight(kPcDatabase);
        savesPage_->StartCartridgeBackup();
        savesPage_->ShowSource(CSavesPage::kSourcePcDatabase);
    } else {
        savesPage_->ShowSource(source);
        Highlight(id);
    }
    RefreshStatistics(true);
}

// Each kind of file switches to the view that shows its result before the lists are refreshed. An
// ignored file changes nothing apart from the statistics refresh.
void CMainWindow::HandleOpenedFile(const std::string& path) {
    switch (ClassifyOpenedFile(path)) {
        case OpenedFileKind::Firmware:
            upgrade_->ReadAndFlashFirmware(path);
            break;
        case OpenedFileKind::SaveFile:
            ShowView(2);
            // The save is imported before the source is shown and the list refreshed, so the new
            // save appears in the list.
            PcSaveStore().ImportSaveFile(path);
            savesPage_->ShowSource(CSavesPage::kSourcePcDatabase);
            savesPage_->RefreshSaves();
            Highlight(kPcDatabase);
            break;
        case OpenedFileKind::CodeFile:
            // The merge result is not looked at. A file the reader refuses still switches to the
            // PC database, which is then shown unchanged.
            MergeCodeFileIntoPcDatabase(path);
            ShowView(1);
            codesPage_->ShowSource(1);
            codesPage_->PcDatabasePage()->Refresh();
            Highlight(kPcDatabase);
            break;
        case OpenedFileKind::Ignored:
            break;
    }
    RefreshStatistics(true);
}

// URLs that are not local files are skipped. The local ones are handled one by one, in the order
// they were dropped.
void CMainWindow::HandleDroppedUrls(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            HandleOpenedFile(PathToCore(url.toLocalFile()));
        }
    }
}

void CMainWindow::HandleInstanceRequest(const InstanceRequest& request) {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    // A bring-forward request ends here; only open-file requests go further.
    if (request.command != kInstanceOpenFile) {
        return;
    }
    if (!isEnabled()) {
        // A cartridge operation is running and may be adding to the stores; the file waits.
        QTimer::singleShot(250, this, [this, request] { HandleInstanceRequest(request); });
        return;
    }
    HandleOpenedFile(request.path);
}

// Any drag carrying URLs is accepted here; what the URLs are is decided only on the drop.
void CMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainWindow::dropEvent(QDropEvent* event) {
    // Drops are refused outright while the window is disabled, unlike instance requests, which
    // wait.
    if (!isEnabled()) {
        return;
    }
    event->acceptProposedAction();
    HandleDroppedUrls(event->mimeData()->urls());
}

// Runs every 50 ms. It polls hover on every skin button and on the shown page's buttons, and steps
// the meter one level toward 7 or 0. The meter area is repainted only when its level differs from
// the one last painted.
void CMainWindow::Tick101() {
    for (auto& [id, button] : buttons_) {
        button->UpdateHover();
    }
    // An empty connected_ counts as disconnected. Without a connection, level 7 falls to 0 in
    // seven ticks, which is 350 ms.
    meterLevel_ = NextMeterLevel(meterLevel_, connected_ ? connected_() : false);
    if (meterLevel_ != shownMeterLevel_) {
        update(kMeterRect);
    }
    if (currentView_ == 2) {
        savesPage_->UpdateButtonHover();
    } else {
        codesPage_->UpdateButtonHover();
    }
}

// Runs every 500 ms. While a search runs the bars advance 1 to 6 and then start again at 1. The
// statistics are refreshed unforced, so they are repainted only when a text changed.
void CMainWindow::Tick113() {
    if (SearchRunning.load() != 0) {
        activityCount_ = NextActivityCount(activityCount_);
        update(kActivityRect);
    }
    RefreshStatistics(false);
}

// Reads the shared cartridge and online atomics and the store of the current view. The free-disk
// figure is the one measured in Initialise, not a new one.
StatisticsFigures CMainWindow::GatherFigures() const {
    StatisticsFigures figures;
    figures.view = currentView_ == 2 ? 2 : 1;
    figures.cartridgeCheatCount = static_cast<int32_t>(CartridgeCheatCount.load());
    figures.cartridgeGameCount = static_cast<int32_t>(CartridgeGameCount.load());
    figures.cartridgeCodeSpaceUsage = CartridgeCodeSpaceUsage.load();
    const OnlineStatistics& online = TheOnlineStatistics();
    if (figures.view == 1) {
        figures.pcEntries = static_cast<int64_t>(PcCodeDatabase.CheatCount());
        figures.pcGames = static_cast<int64_t>(PcCodeDatabase.GameCount());
        figures.pcBytes = PcCodeDatabase.fileBytes;
        figures.diskFreeBytes = diskFreeCodes_;
        figures.onlineEntries = online.codes.load();
        figures.onlineGames = online.gamesWithCodes.load();
    } else {
        const SaveStore& store = PcSaveStore();
        figures.pcEntries = store.SaveCount();
        figures.pcGames = static_cast<int64_t>(store.games.size());
        figures.pcBytes = store.totalBytes;
        figures.diskFreeBytes = diskFreeSaves_;
        figures.onlineEntries = online.saves.load();
        figures.onlineGames = online.gamesWithSaves.load();
    }
    // "N/A" only until a search has counted the database; a count of 0 is shown as 0.
    figures.onlineReported =
        figures.view == 1 ? online.codesReported.load() : online.savesReported.load();
    return figures;
}

void CMainWindow::RefreshStatistics(bool force) {
    if (!isEnabled()) {
        return;  // a cartridge worker may be adding to the stores
    }
    StatisticsTexts texts = ComputeStatistics(GatherFigures());
    // The new texts are stored even when unchanged. The readouts and the cell area are updated
    // only when something differs or the refresh is forced.
    const bool changed = force || texts.cartridge != statistics_.cartridge ||
                         texts.pc != statistics_.pc || texts.online != statistics_.online ||
                         texts.cartridgeDrawn != statistics_.cartridgeDrawn;
    statistics_ = std::move(texts);
    if (changed) {
        UpdateStatisticsReadouts();
        update(QRect(60, 470, 620, 60));
    }
}

// The readouts repeat the painted cells as text. The cartridge readout is hidden in the saves
// view, and the first row's label follows the view: Cheats or Saves.
void CMainWindow::UpdateStatisticsReadouts() {
    const bool codes = currentView_ != 2;
    const char* entries = codes ? "Cheats" : "Saves";
    statisticsReadouts_[0]->setVisible(statistics_.cartridgeDrawn);
    statisticsReadouts_[0]->SetReadout(JoinRows({{"Cheats", statistics_.cartridge[0]},
                                                 {"Games", statistics_.cartridge[1]},
                                                 {"Used %", statistics_.cartridge[2]}}));
    statisticsReadouts_[1]->SetReadout(JoinRows({{entries, statistics_.pc[0]},
                                                 {"Games", statistics_.pc[1]},
                                                 {"Disk free %", statistics_.pc[2]}}));
    statisticsReadouts_[2]->SetReadout(
        JoinRows({{entries, statistics_.online[0]}, {"Games", statistics_.online[1]}}));
}

// The chain is built again on each call from the pages' current children. A control counts if it
// is a skin button, a line edit or a widget named ListBox, and it accepts Tab focus.
std::vector<QWidget*> CMainWindow::TabChain() const {
    // View buttons, the command column and lists of the pages, then the source buttons and the
    // window's own buttons.
    std::vector<QWidget*> chain = {Button(kCodes), Button(kSaves)};
    for (QWidget* page : {static_cast<QWidget*>(codesPage_), static_cast<QWidget*>(savesPage_)}) {
        std::vector<QWidget*> column;
        std::map<QWidget*, std::vector<QWidget*>> sources;  // each source's controls
        // A control directly under the page belongs to its command column. A deeper one is grouped
        // under its parent widget, which holds one source's controls.
        for (QWidget* child : page->findChildren<QWidget*>()) {
            const bool control = qobject_cast<CSkinButton*>(child) != nullptr ||
                                 qobject_cast<QLineEdit*>(child) != nullptr ||
                                 child->objectName() == QLatin1String("ListBox");
            if (!control || (child->focusPolicy() & Qt::TabFocus) == 0) {
                continue;
            }
            if (child->parentWidget() == page) {
                column.push_back(child);
            } else {
                sources[child->parentWidget()].push_back(child);
            }
        }
        chain.insert(chain.end(), column.begin(), column.end());
        // sources is a std::map keyed by pointer, so the groups follow one another in address
        // order. Only the controls inside a group are sorted.
        for (auto& [source, controls] : sources) {
            // Reading order: rows from the top, left to right within a row.
            std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
                // Rows are 20-pixel bands: controls at y 3 and y 15 share row 0 and are ordered by
                // x, while one at y 21 falls into row 1.
                const int rowA = a->y() / 20;
                const int rowB = b->y() / 20;
                return rowA != rowB ? rowA < rowB : a->x() < b->x();
            });
            chain.insert(chain.end(), controls.begin(), controls.end());
        }
    }
    for (int id : {kCartridge, kPcDatabase, kOnline, kUpgrade, kHelp, kMinimize, kClose}) {
        chain.push_back(Button(id));
    }
    return chain;
}

bool CMainWindow::focusNextPrevChild(bool next) {
    // The order is the layout's, whichever page and source is shown; the toolkit's own chain
    // follows the order the controls were made in, which is not the order they are seen in.
    std::vector<QWidget*> chain;
    // Hidden and disabled widgets are dropped, so only the shown page and source take part.
    for (QWidget* widget : TabChain()) {
        if (widget->isVisible() && widget->isEnabled()) {
            chain.push_back(widget);
        }
    }
    if (chain.empty()) {
        return QDialog::focusNextPrevChild(next);
    }
    QWidget* current = QApplication::focusWidget();
    auto at = std::find_if(chain.begin(), chain.end(), [current](QWidget* widget) {
        // Focus on a child of a chain entry counts as focus on that entry.
        return current != nullptr && (widget == current || widget->isAncestorOf(current));
    });
    size_t index = 0;
    if (at != chain.end()) {
        const size_t here = static_cast<size_t>(at - chain.begin());
        // The order wraps at both ends. With 5 entries, Tab from index 4 goes to 0, and Shift+Tab
        // from 0 goes to 4.
        index = next ? (here + 1) % chain.size() : (here + chain.size() - 1) % chain.size();
    } else if (!next) {
        // When focus is outside the chain, Tab starts at the first entry and Shift+Tab at the
        // last.
        index = chain.size() - 1;
    }
    // Returning true keeps the toolkit's own chain from moving focus again once this list is used.
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CMainWindow::UseTranslucentCorners(bool translucent) {
    translucentCorners_ = translucent;
    // A composited window shows its corners smooth by itself; elsewhere the mask cuts them.
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Paint events are marked opaque only with the mask, where PaintSkin fills every pixel, black
    // outside the shape.
    setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
    if (translucent) {
        clearMask();
    } else {
        setMask(shape_);
    }
    update();
}

// This is the same outline as shape_, built as a path with corner radius 30. The antialiased edge
// therefore lies where the mask would cut.
QPainterPath CMainWindow::SmoothShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, width() - 3, height() - 3), kCornerDiameter / 2.0,
                        kCornerDiameter / 2.0);
    return path;
}

// The skin is painted first and the clearing pass cuts the corners after it. In the other order
// the skin would paint over the corners again.
void CMainWindow::paintEvent(QPaintEvent* event) {
    PaintSkin();
    if (translucentCorners_) {
        // Everything outside the rounded outline becomes transparent, its edge antialiased.
        QPainter painter(this);
        // Clipped to the update region, so a small update such as the meter clears only what it
        // repaints.
        painter.setClipRegion(event->region());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        painter.fillPath(outside.subtracted(SmoothShape()), Qt::black);
    }
}

// Paints back to front: the background, then the two skin bitmaps, the selection plate, the
// activity bars, the statistics cells and finally the meter.
void CMainWindow::PaintSkin() {
    QPainter painter(this);
    // Where the platform cannot shape the window, the corners outside its shape stay dark.
    if (translucentCorners_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.fillRect(rect(), Qt::black);
        painter.setClipRegion(shape_);
    }
    painter.drawPixmap(0, 0, MainWindowSkin::Top());
    // The lower bitmap depends on the view and sits below the fixed top part.
    painter.drawPixmap(0, MainWindowSkin::kTopHeight, MainWindowSkin::Lower(currentView_));

    // The plate behind the selected source.
    int selected = -1;
    for (int id : {kCartridge, kPcDatabase, kOnline}) {
        // The last source in state 2 wins; Highlight leaves at most one source there.
        if (Button(id)->State() == 2) {
            selected = id - kCartridge;
        }
    }
    if (selected >= 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The plate reaches 4 pixels past the source's area on the left and right and 3 above and
        // below. It is filled translucent green, alpha 70.
        QRectF plate = QRectF(MainWindowSkin::SourcePlate(selected)).adjusted(-4, -3, 4, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(80, 200, 120, 70));
        painter.drawRoundedRect(plate, 10, 10);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    for (int bar = 0; bar < kActivityBars; ++bar) {
        BarRect r = ActivityBarRect(bar);
        // With activityCount_ at 0 every bar is black; with 3, bars 0 to 2 are lit.
        BarColor c = ActivityBarColor(bar, activityCount_);
        painter.fillRect(QRect(r.x, r.y, r.width, r.height), QColor(c.red, c.green, c.blue));
    }

    painter.setFont(Skin::Font(true));
    auto cell = [&](int column, int row, const std::string& text) {
        QRect area(kStatisticsColumns[column], kStatisticsRows[row], kCellWidth, kCellHeight);
        // Each cell's background is filled again before its text is drawn, so a shorter new text
        // leaves nothing of the old one.
        painter.fillRect(area, kStatisticsBackground);
        painter.setPen(Qt::black);
        // Text wider than the 46-pixel cell is drawn past the cell rather than cut off.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, FromCore(text));
    };
    if (statistics_.cartridgeDrawn) {
        for (int row = 0; row < 3; ++row) {
            cell(0, row, statistics_.cartridge[row]);
        }
    }
    for (int row = 0; row < 3; ++row) {
        cell(1, row, statistics_.pc[row]);
    }
    for (int row = 0; row < 2; ++row) {
        cell(2, row, statistics_.online[row]);
    }

    painter.drawPixmap(kMeterRect.topLeft(), Skin::Bitmap(MeterBitmapId(meterLevel_)));
    // This records what is on screen, so Tick101 repaints the meter only when the level moves away
    // from it.
    shownMeterLevel_ = meterLevel_;
}

// Events that are not window messages go to QDialog. Messages the upgrade flow takes are not
// looked at again here.
void CMainWindow::customEvent(QEvent* event) {
    WindowMessage* message = AsWindowMessage(event);
    if (message == nullptr) {
        QDialog::customEvent(event);
        return;
    }
    // The online search's program check asks for the program upgrade through this window.
    if (upgrade_->HandleMessage(*message)) {
        return;
    }
    switch (message->id) {
        case WM_ONLINE_SEARCH_DONE:
            // lParam carries the kind that was searched, codes or saves, and picks which page
            // takes the results.
            OnOnlineResults(true, message->lParam);
            break;
        case WM_ONLINE_SEARCH_PARTIAL:
            OnOnlineResults(false, message->lParam);
            break;
        default:
            break;
    }
}

// The final message always rebuilds. Partial messages are ignored when no search runs, and are
// rebuilt at most once per 200 ms: after a rebuild at 0 ms, messages at 150 and 200 ms are skipped
// and one at 201 ms is taken.
void CMainWindow::OnOnlineResults(bool final, int64_t kind) {
    SearchRequest& request = TheSearchRequest();
    if (final) {
        // The thread that posted it has ended, but a new search may already be filling the
        // arrays, so they are still read under their lock.
        bool failed = false;
        {
            std::lock_guard<std::mutex> hold(request.resultsLock);
            RebuildOnlineResults(kind, true);
            failed = !request.lastError.empty();
        }
        // The page of the kind searched last says how it ended; the other one, if it had
        // started the search, no longer waits for it.
        CPropPageCodesOnline* codes = codesPage_->OnlinePage();
        CPropPageSavesOnline* saves = savesPage_->OnlinePage();
        if (kind == kSearchSaves) {
            saves->SearchEnded(failed);
            codes->SearchDropped();
        } else {
            codes->SearchEnded(failed);
            saves->SearchDropped();
        }
        // The bars go dark and SearchRunning is cleared here on the GUI thread, only after the
        // final rebuild.
        activityCount_ = 0;
        SearchRunning = 0;
        update(kActivityRect);
        RefreshStatistics(true);
        return;
    }
    if (SearchRunning.load() == 0) {
        return;
    }
    const qint64 now = NowMs();
    if (lastPartialRebuildMs_ >= 0 && now - lastPartialRebuildMs_ <= kPartialRebuildMs) {
        return;
    }
    lastPartialRebuildMs_ = now;
    std::lock_guard<std::mutex> hold(request.resultsLock);
    RebuildOnlineResults(kind, false);
}

// The caller holds request.resultsLock; both calls from OnOnlineResults take it first.
// onlineRebuilds_ counts every call.
void CMainWindow::RebuildOnlineResults(int64_t kind, bool final) {
    SearchRequest& request = TheSearchRequest();
    ++onlineRebuilds_;
    // The pages take only what the search added since they last took.
    if (kind == kSearchSaves) {
        savesPage_->TakeOnlineResults(request.savesResults, request.savesAddedTo,
                                      request.savesGeneration, final);
    } else {
        codesPage_->TakeOnlineResults(request.codesResults, request.codesAddedTo,
                                      request.codesGeneration, final);
    }
}

// These members pass straight through to the upgrade flow, which holds the firmware, setup and
// upgrade-check state.
bool CMainWindow::ReadAndFlashFirmware(const std::string& path) {
    return upgrade_->ReadAndFlashFirmware(path);
}

void CMainWindow::DownloadAndFlashFirmware() {
    upgrade_->DownloadAndFlashFirmware();
}

void CMainWindow::SetUpdateCheckDelay(int ms) {
    upgrade_->SetUpdateCheckDelay(ms);
}

bool CMainWindow::FlashRunning() const {
    return upgrade_->FlashRunning();
}

bool CMainWindow::UpgradeCheckRunning() const {
    return upgrade_->UpgradeCheckRunning();
}

BusyWindow* CMainWindow::Busy() const {
    return upgrade_->Busy();
}

ProgressDialog* CMainWindow::Progress() const {
    return upgrade_->Progress();
}

bool CMainWindow::SetupStarted() const {
    return upgrade_->SetupStarted();
}

// A finished flash is told on the page of the view being shown, saves or codes.
void CMainWindow::TellFirmwareOutcome(const Outcome& outcome) {
    QWidget* page = currentView_ == 2 ? static_cast<QWidget*>(savesPage_) : codesPage_;
    DoneNotice::Tell(page, outcome);
}

// Tries, in order, the program folder's help (ProgramDirectory joined as it stands, with no slash
// added), the share folder beside the binary, and the source tree. The first candidate that is a
// regular file wins, with links resolved. Returns empty when none exists.
QString CMainWindow::HelpIndexPath() {
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QString::fromLocal8Bit(ProgramDirectory.c_str()) + "help/index.html",
        appDir + "/../share/kobaltrix/help/index.html",
        QStringLiteral(KX_SOURCE_DIR "/res/help/index.html"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QString();
}

void CMainWindow::OpenHelp() {
    const QString path = HelpIndexPath();
    // Without a browser the message names the file, so it can still be opened by hand.
    OpenInBrowser(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path), "AppHelpMissing",
                  urlOpener_);
}

// Only after Initialise, since before it the pages and figures are not set up.
void CMainWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && initialised_) {
        RefreshStatistics(true);  // a worker may have changed the figures
    }
}

void CMainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OpenHelp();  // from any control that leaves F1 to the window
        event->accept();
        return;
    }
    // Escape and Enter belong to the pages; they never end the main window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close from the window manager is refused while the window is disabled. Otherwise AppClosing is
// raised before the dialog closes.
void CMainWindow::closeEvent(QCloseEvent* event) {
    if (!isEnabled()) {
        // A cartridge operation or the upgrade check is running; it ends first.
        event->ignore();
        return;
    }
    AppClosing = 1;
    QDialog::closeEvent(event);
}

// The timers stop first, so no tick touches the window while the hook runs. The hook is moved out
// and cleared before it is called, so it runs once even if it calls done again.
void CMainWindow::done(int result) {
    timer101_.stop();
    timer113_.stop();
    timer119_.stop();
    if (closingHook_) {
        std::function<void()> hook = std::move(closingHook_);
        closingHook_ = nullptr;
        hook();
    }
    QDialog::done(result);
}

void CMainWindow::WaitForOwnSearch() {
    // The search thread reports to this window's target, which goes with the window; a window
    // closed while its search still runs stops the search and lets it end first.
    if (!HasOnlineWorker()) {
        return;
    }
    bool ours = false;
    {
        SearchRequest& request = TheSearchRequest();
        std::lock_guard<std::mutex> guard(request.searchLock);
        // The search belongs to this window only when it reports to this window's target; another
        // window's search is left running.
        ours = request.notifyWindow == target_.get();
    }
    // The owner is checked under searchLock, and the wait happens after the lock is released, so
    // the ending search can still take it.
    if (ours) {
        if (SearchRunning.load() != 0) {
            StopSearch();  // else it has already posted its end and is leaving
        }
        WaitForOnlineWorker();
    }
}

}  // namespace kx
