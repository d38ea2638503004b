// Pages and dialogs as they look: captions inside their buttons, the online pages' title and
// search row, the message box's height, the code dialog's focus and read-only view, the plain
// dialogs' window buttons, the file dialogs' start, and the skin drawn at the screen's density.
// Pictures of the changed pages are saved at the ratio the test runs at (1x, and 2x under
// QT_SCALE_FACTOR=2 by the ctest entry kx_gui_screenshots_2x).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/Settings.h"
#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CodeEntryDialog.h"
#include "codes/gui/CodesSkinLayout.h"
#include "online/OnlineSearch.h"
#include "online/gui/SearchStatusLine.h"
#include "platform/AtomicFile.h"
#include "platform/Interaction.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CSavesPage.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GameNameDialog.h"
#include "ui/gui/QtInteraction.h"
#include "ui/gui/SaveDetailsDialog.h"
#include "ui/gui/Skin.h"
#include "ui/gui/SkinMessageBox.h"
#include "ui/gui/UpgradeDialog.h"

namespace kx {
namespace {

// "name" at 1x, "name@2x" at twice the density.
QString AtRatio(const QString& name) {
    // Skin::Ratio is the density the skin draws at; the density test further down shows it is
    // never below 1.0, so only values above 1 get a suffix.
    const qreal ratio = Skin::Ratio();
    // At ratio 2 the name "tidy_codes_online" becomes "tidy_codes_online@2x", because arg formats
    // 2.0 as "2"; at 1x the name stays as it is, so the 1x and 2x runs write different picture
    // files.
    return ratio > 1.0 ? QString("%1@%2x").arg(name).arg(ratio) : name;
}

// Every drawn caption of the buttons under `root` fits its caption area, clear of the stripe.
void ExpectCaptionsFit(QWidget* root, const std::string& where) {
    // findChildren searches recursively, so buttons nested in pages and sub-pages below root are
    // all checked.
    for (CSkinButton* button : root->findChildren<CSkinButton*>()) {
        // Only drawn captions count: empty captions and buttons hidden relative to root are
        // skipped. isVisibleTo(root) judges visibility against root, so a root that is never
        // shown, such as the unshown message boxes below, still has its buttons checked.
        if (button->text().isEmpty() || !button->isVisibleTo(root)) {
            continue;
        }
        // Each failure is labelled with the place given by the caller and the button's caption.
        SCOPED_TRACE(where + ": " + button->text().toStdString());
        const QRect area = button->CaptionArea();
        EXPECT_TRUE(button->rect().contains(area));
        // Only buttons at least kStripeMinButtonWidth wide must keep their caption right of the
        // stripe; narrower ones only need the caption area inside the button.
        if (button->width() >= Skin::kStripeMinButtonWidth) {
            EXPECT_GT(area.left(), Skin::kStripeRight);
        }
        // FittedCaption equal to the text means nothing was cut. On failure the message prints the
        // area width, the text's advance and the font size, to show how far the caption
        // overflowed.
        EXPECT_EQ(button->FittedCaption(), button->text())
            << "cut short: " << area.width() << " for "
            << QFontMetrics(button->CaptionFont()).horizontalAdvance(button->text()) << " at "
            << button->CaptionFont().pointSizeF();
        // The measured advance is also compared with the area width directly, and the font size
        // must not drop below kSmallestCaptionPoints. A caption therefore cannot pass by shrinking
        // its font until it is unreadable.
        EXPECT_LE(QFontMetrics(button->CaptionFont()).horizontalAdvance(button->text()),
                  area.width());
        EXPECT_GE(button->CaptionFont().pointSizeF(), Skin::kSmallestCaptionPoints);
    }
}

// Each test gets a fresh temporary ProgramDirectory with a saved-games folder, an empty code
// library, an empty save store and no running search. The destructor puts the directory back and
// empties the stores again.
class TidyPagesTest : public ::testing::Test {
  protected:
    TidyPagesTest() : savedDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        SearchRunning = 0;
    }
    ~TidyPagesTest() override {
        // The window is destroyed before ProgramDirectory and the stores are reset.
        window_.reset();
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }
    // A connectivity check that always answers false keeps the window offline. The start page is
    // set before show, which is when the window starts up.
    void Start(int page) {
        window_ = std::make_unique<CMainWindow>();
        window_->SetConnectivityCheck([] { return false; });
        window_->SetStartPage(page);
        window_->show();
    }

    test::ScriptedPrompt prompt_;
    test::TempDir dir_;
    std::string savedDirectory_;
    // Members are built in declaration order, so dir_ exists before this initialiser calls
    // dir_.File. The cartridge variable is set to a "sim:" path inside the temporary directory for
    // the whole test.
    test::EnvGuard cartridge_{"KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")};
    std::unique_ptr<CMainWindow> window_;
};

TEST_F(TidyPagesTest, EveryCaptionFitsInsideItsButtonClearOfTheStripe) {
    Start(1);
    // Both views are checked with both sources. Each combination gets its own label, so a failure
    // names the view and source it came from.
    for (int view : {1, 2}) {
        window_->ShowView(view);
        for (int source : {CMainWindow::kPcDatabase, CMainWindow::kOnline}) {
            window_->Command(source);
            ExpectCaptionsFit(window_.get(),
                              "view " + std::to_string(view) + " source " + std::to_string(source));
        }
    }
    // The online saves page's "Download Checked" fits whole.
    CSkinButton* download = window_->SavesPage()->Button(CSavesPage::kBackupSelected);
    // The caption is compared with the named string rather than a literal, so the test follows the
    // resource text.
    EXPECT_EQ(download->text().toStdString(), NamedString("SavesCaptionDownload"));
    EXPECT_EQ(download->FittedCaption(), download->text());
    // One message box for each button layout. The boxes are never shown, which is why
    // ExpectCaptionsFit tests visibility relative to the box.
    for (unsigned type : {MB_OK, MB_OKCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
        SkinMessageBox box("Question?", type);
        ExpectCaptionsFit(&box, "message box " + std::to_string(type));
    }
}

TEST_F(TidyPagesTest, OnlinePagesHaveTheirTitleAndTheSearchRowAboveTheLists) {
    Start(1);
    window_->Command(CMainWindow::kOnline);
    CPropPageCodesOnline* codes = window_->CodesPage()->OnlinePage();
    window_->ShowView(2);
    window_->Command(CMainWindow::kOnline);
    CPropPageSavesOnline* saves = window_->SavesPage()->OnlinePage();
    struct Page {
        QWidget* page;
        QLineEdit* field;
        CSkinButton* button;
        CCheckedList* left;
        CCheckedList* right;
        SearchStatusLine* status;
        const char* placeholder;
    } pages[] = {
        {codes, codes->SearchField(), codes->SearchButton(), codes->Lists().Games(),
         codes->Lists().Cheats(), codes->Status(), "SearchCodesPlaceholder"},
        {saves, saves->SearchField(), saves->SearchButton(), saves->GamesList(), saves->SavesList(),
         saves->Status(), "SearchSavesPlaceholder"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.placeholder);
        // The field must end above the left list and the button above the right list. Their equal
        // tops put them on one row above the lists.
        EXPECT_LT(p.field->geometry().bottom(), p.left->geometry().top());
        EXPECT_LT(p.button->geometry().bottom(), p.right->geometry().top());
        EXPECT_EQ(p.field->geometry().top(), p.button->geometry().top());
        // At least the font's line height plus 4 pixels: a field of normal height, not squeezed
        // into the row.
        EXPECT_GE(p.field->height(), p.field->fontMetrics().height() + 4) << "normal height";
        EXPECT_EQ(p.field->placeholderText().toStdString(), NamedString(p.placeholder));
        // The status line sits below the left list, and both lie inside the page's own rectangle.
        EXPECT_GT(p.status->geometry().top(), p.left->geometry().bottom());
        EXPECT_TRUE(p.page->rect().contains(p.status->geometry()));
        EXPECT_TRUE(p.page->rect().contains(p.left->geometry()));
    }
    // The header strip carries the online title like the other sources'.
    EXPECT_NE(NamedString("SkinHeaderOnlineCodes").find("online"), std::string::npos);
    // This compares pixels: the point (150, 12) in layout units, scaled by r, taken from the
    // header bitmap must equal the page pixel 130 layout units further right. At r = 2, header
    // pixel (300, 24) is compared with page pixel (560, 24).
    const QImage header = Skin::Bitmap(kOnlineSavesHeaderBitmap).toImage();
    const QImage view = window_->SavesPage()->grab().toImage();
    const qreal r = Skin::Ratio();
    const QPoint at(qRound(150 * r), qRound(12 * r));
    EXPECT_EQ(view.pixel(at + QPoint(qRound(130 * r), 0)), header.pixel(at));

    // An empty result from SaveScreenshot counts as a failure here.
    EXPECT_FALSE(test::SaveScreenshot(window_.get(), AtRatio("tidy_saves_online")).isEmpty());
    window_->ShowView(1);
    // The field is cleared so the codes picture shows an empty field with its placeholder.
    codes->SearchField()->clear();
    EXPECT_FALSE(test::SaveScreenshot(window_.get(), AtRatio("tidy_codes_online")).isEmpty());
}

TEST_F(TidyPagesTest, TheMessageBoxIsAsTallAsItsLines) {
    // corner is the layout height of bitmap 352. Each expected height below leaves out the two
    // corners, which are added back in the check.
    const int corner = Skin::SizeOf(Skin::Bitmap(352)).height();
    const struct {
        const char* text;
        int lines;
        int height;
    } cases[] = {
        {"one", 1, 82},
        {"one\ntwo", 2, 82},
        {"one\ntwo\nthree", 3, 82},  // 48 pixels of text still take the minimum
        {"1\n2\n3\n4", 4, 64 + 32},
        {"1\n2\n3\n4\n5", 5, 80 + 32},
        {"ends\n", 2, 82},
    };
    // The table reads as 16 pixels a line plus 32, never below 82. Four lines give 64 + 32 = 96,
    // and five give 112. Three lines give 48 + 32 = 80, which is under the minimum, so 82. A
    // trailing newline counts as a second, empty line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SkinMessageBox box(c.text, MB_OK);
        EXPECT_EQ(box.Lines().size(), c.lines);
        EXPECT_EQ(box.height(), c.height + 2 * corner);
    }
    // A long multi-line delete question is shown for real, so its picture can be saved.
    SkinMessageBox question(LoadString(265) +
                                "\n\n5 codes in 3 games:\n    Alpha: One\n"
                                "    Alpha: Two\n    Beta: One\n    and 2 more",
                            MB_YESNO);
    question.show();
    EXPECT_FALSE(test::SaveScreenshot(&question, AtRatio("tidy_delete_question")).isEmpty());
}

TEST_F(TidyPagesTest, CodeDialogFocusAndItsReadOnlyView) {
    CodeEntryFields newCode;
    newCode.gameName = "Metroid";
    newCode.gameNameLocked = true;
    CodeEntryDialog locked(newCode);
    locked.show();
    // With gameNameLocked set, focus skips the game name and lands on the code name.
    EXPECT_EQ(locked.focusWidget(), locked.CodeNameEdit()) << "New Code starts on the code name";

    CodeEntryDialog manual(CodeEntryFields{});
    manual.show();
    // With no fields filled, focus starts on the game name and the title is the manual entry one.
    EXPECT_EQ(manual.focusWidget(), manual.GameNameEdit());
    EXPECT_EQ(manual.windowTitle().toStdString(), NamedString("ManualCodeEntry"));

    CodeEntryFields online;
    online.gameName = "Metroid";
    online.cheatName = "Max Missiles";
    online.codes = {"11112222"};
    online.notes = "Online";
    // viewOnly turns the dialog into a read-only View Code dialog.
    online.viewOnly = true;
    CodeEntryDialog view(online);
    view.show();
    EXPECT_EQ(view.windowTitle().toStdString(), NamedString("ViewCode"));
    EXPECT_TRUE(view.GameNameEdit()->isReadOnly());
    EXPECT_TRUE(view.CodeNameEdit()->isReadOnly());
    EXPECT_TRUE(view.NotesEdit()->isReadOnly());
    // Read-only fields are drawn on the dialog's ground, not as fields to type in.
    const QImage picture = view.grab().toImage();
    // grab returns device pixels, so layout coordinates are multiplied by the dialog's ratio. The
    // sample point is a third of the field's width right of its centre: for a 300-wide field, 100
    // pixels right of centre.
    const qreal r = view.devicePixelRatioF();
    const QRect field = view.CodeNameEdit()->geometry();
    const QColor inside = picture.pixelColor(qRound((field.center().x() + field.width() / 3) * r),
                                             qRound(field.center().y() * r));
    EXPECT_EQ(inside, QColor(0x1c, 0x1c, 0x1c));
    // With every field read-only, focus goes to Cancel.
    EXPECT_EQ(view.focusWidget(), view.CancelButton());
    EXPECT_FALSE(test::SaveScreenshot(&view, AtRatio("tidy_code_view_dialog")).isEmpty());
}

TEST_F(TidyPagesTest, DialogsHaveNoMaximiseButton) {
    CodeEntryDialog entry(CodeEntryFields{});
    GameNameDialog name("Castlevania");
    SaveDetailsDialog details(SaveDetailsFields{"Boss", "Metroid", ""});
    UpgradeDialog upgrade(UpgradeQuestion{});
    // The dialogs have different types, so they are gathered as QDialog pointers and given one
    // loop.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&entry, &name, &details, &upgrade}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        const Qt::WindowFlags flags = dialog->windowFlags();
        // CustomizeWindowHint lets the flags decide which title-bar buttons appear: close only,
        // with neither maximise nor the min/max pair.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    }
}

TEST_F(TidyPagesTest, FileDialogsStartInTheFolderWithAnEmptyName) {
    // "Import Saves" asks for Documents + "*.*": the dialog opens in Documents, name empty.
    EXPECT_EQ(QtInteraction::DialogStartPath("/home/u/Documents/*.*"), "/home/u/Documents/");
    EXPECT_EQ(QtInteraction::DialogStartPath("/home/u/Documents/Save?.qbs"), "/home/u/Documents/");
    // A real file name is kept, as the firmware's save dialog offers one.
    EXPECT_EQ(QtInteraction::DialogStartPath("/opt/kx/KobaltrixROM.kxu"),
              "/opt/kx/KobaltrixROM.kxu");
    // The saves page is built with no parent over the shared store. Its import name must reduce to
    // a folder, ending in '/'.
    CSavesPage page(nullptr, &PcSaveStore());
    EXPECT_TRUE(QtInteraction::DialogStartPath(page.ImportInitialName()).endsWith('/'));
}

TEST_F(TidyPagesTest, TheSkinIsDrawnAtTheScreensDensity) {
    const qreal screen = Skin::Ratio();
    // By default the skin follows the application's device pixel ratio, raised to 1.0 where that
    // is lower.
    EXPECT_EQ(screen, std::max<qreal>(1.0, qApp->devicePixelRatio()));
    // The skin is forced to 2x here. Each listed bitmap then carries ratio 2 and twice the pixels
    // of its layout size, and its layout size matches the one reported for Skin::Drawn of the same
    // id.
    Skin::SetRatio(2.0);
    for (int id : {190, 251, 352, 334, kOnlineCodesHeaderBitmap}) {
        SCOPED_TRACE(id);
        const QPixmap sharp = Skin::Bitmap(id);
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.size(), Skin::SizeOf(sharp) * 2);
        EXPECT_EQ(Skin::SizeOf(sharp), Skin::SizeOf(Skin::Drawn(id)));
    }
    // A button drawn from them at 2x has twice the pixels and the same layout size.
    CSkinButton button(nullptr);
    button.SetBitmaps(190, 189, 188);
    button.setText("Backup Checked");
    button.resize(113, 24);
    button.SetState(1, false);
    // At 2x the button's size hint stays 113 by 24: layout is in layout units, not device pixels.
    EXPECT_EQ(button.sizeHint(), QSize(113, 24));
    // SetRatio(0) returns the skin to the screen's ratio, as the next two checks confirm. This
    // restores it for later tests and leaves bitmaps at that ratio again.
    Skin::SetRatio(0);
    EXPECT_EQ(Skin::Ratio(), screen);
    EXPECT_EQ(Skin::Bitmap(190).devicePixelRatio(), screen);
}

}  // namespace
}  // namespace kx
