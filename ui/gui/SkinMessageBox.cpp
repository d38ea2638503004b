/*
 * Shows a modal message as a frameless dark dialog that is drawn entirely into an offscreen
 * pixmap. The constructor picks the buttons from the low four bits of the type through RowFor and
 * splits the text into lines. It then calls Layout, which wraps and cuts those lines, sizes the
 * box and places the buttons. Render then paints the text, the picture and the bitmap frame into
 * offscreen_, and paintEvent only copies that pixmap to the screen. Clicks and keys end the dialog
 * with ButtonResult, so every answer comes from the same ButtonRow. Show runs one box through
 * ExecQuestion, and InstallHook sends the process's messages to Show on the GUI thread.
 */
#include "ui/gui/SkinMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <cstdio>

#include "platform/MessageBox.h"
#include "res/BitmapIds.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/FramelessDrag.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/GuiThread.h"
#include "ui/gui/ReadoutLabel.h"
#include "ui/gui/RoundedRegion.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {

// One or two buttons of a box type: for each, the name of its caption string, its up and down
// bitmap ids and the dialog result it gives.
struct ButtonRow {
    const char* caption1;
    int up1, down1, result1;
    const char* caption2;  // null: the button is hidden
    int up2, down2, result2;
};

// Any type other than the three two-button kinds falls to the single-OK row. Its second result is
// also IDOK, so Escape or a window close on such a box still gives IDOK.
ButtonRow RowFor(unsigned kind) {
    switch (kind) {
        case MB_OKCANCEL:
            return {"OK",     Bmp::OkUp,     Bmp::OkDown,     IDOK,
                    "Cancel", Bmp::CancelUp, Bmp::CancelDown, IDCANCEL};
        case MB_YESNO:
            return {"Yes", Bmp::YesUp, Bmp::YesDown, IDYES, "No", Bmp::NoUp, Bmp::NoDown, IDNO};
        case MB_RETRYCANCEL:
            return {"Retry",  Bmp::RetryUp,  Bmp::RetryDown,  IDRETRY,
                    "Cancel", Bmp::CancelUp, Bmp::CancelDown, IDCANCEL};
        default:
            // OK, and the three-button types, which this box shows as a single OK.
            return {"OK",    Bmp::OkUp,     Bmp::OkDown,     IDOK,
                    nullptr, Bmp::CancelUp, Bmp::CancelDown, IDOK};
    }
}

const int kTextIndent = 70;
const int kLineHeight = 16;
// The widest a line of text is drawn; a longer line wraps at this width, so that the box, its
// picture and frame included, stays narrower than the main window it is centred on.
const int kWidestLine = 600;

// The longest start of `text` that fits in `width`, at least one character.
int FittingLength(const QString& text, const QFontMetrics& metrics, int width) {
    // The length starts at one and only grows, so even a first character wider than `width` is
    // returned alone, and the cutting loop in WrapLine always moves forward.
    int length = 1;
    while (length < text.size() && metrics.horizontalAdvance(text.left(length + 1)) <= width) {
        ++length;
    }
    return length;
}

// One line of the text as drawn: broken between words where it is wider than `width`, and
// inside a word (a long path) only where the word alone is wider.
QStringList WrapLine(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList out;
    QString current;
    // Splitting on single spaces turns a run of spaces into empty words, and those rejoin with
    // their spaces whenever they fit: "a  b" becomes "a", "a ", "a  b".
    for (const QString& word : line.split(' ')) {
        const QString joined = current.isEmpty() ? word : current + ' ' + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        // A word that does not fit starts a new line. The pending line is stored only when it
        // holds something, so an over-wide first word adds no empty line.
        if (!current.isEmpty()) {
            out.append(current);
        }
        current = word;
        // A word still wider than the line is cut into pieces of at most `width` pixels each. The
        // tail that fits stays as the current line, and the next word can join it.
        while (metrics.horizontalAdvance(current) > width) {
            const int length = FittingLength(current, metrics, width);
            out.append(current.left(length));
            current = current.mid(length);
        }
    }
    // The last line is always appended, so an empty input line gives one empty shown line and the
    // message's blank lines survive wrapping.
    out.append(current);
    return out;
}

}  // namespace

// kind_ keeps only the button part of the type; MB_DEFBUTTON2 lies outside those four bits, so it
// is tested on the full type.
SkinMessageBox::SkinMessageBox(const std::string& text, unsigned type, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      kind_(type & 0xF),
      secondIsDefault_((type & MB_DEFBUTTON2) != 0) {
    setModal(true);
    setWindowTitle(FromCore(LoadString(Str::ProgramName)));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(Skin::Font(true));
    const ButtonRow row = RowFor(kind_);
    // The second button is created even when it is hidden, so Button(2) is never null.
    twoButtons_ = row.caption2 != nullptr;
    button1_ = new CSkinButton(this, Ctl::FirstButton);
    button1_->setText(FromCore(NamedString(row.caption1)));
    button1_->SetBitmaps(row.up1, row.up1, row.down1);
    button1_->SetState(1, false);
    button2_ = new CSkinButton(this, Ctl::SecondButton);
    button2_->setText(twoButtons_ ? FromCore(NamedString(row.caption2)) : QString());
    button2_->SetBitmaps(row.up2, row.up2, row.down2);
    button2_->SetState(1, false);
    button2_->setVisible(twoButtons_);
    connect(button1_, &QAbstractButton::clicked, this,
            [this] { done(ButtonResult(Ctl::FirstButton)); });
    connect(button2_, &QAbstractButton::clicked, this,
            [this] { done(ButtonResult(Ctl::SecondButton)); });
    // The focus starts on the default button, so Space and a screen reader meet the safe answer.
    (secondIsDefault_ && twoButtons_ ? button2_ : button1_)->setFocus();

    // The text always gets one more line break, so a text ending in "\n" has an empty last line;
    // what follows the appended break is no line of its own.
    lines_ = FromCore(text + "\n").split('\n');
    lines_.removeLast();
    // The trimmed whole text, not split into lines, becomes the accessible description and the
    // text of text_. text_ gets its geometry only in Layout.
    const QString words = FromCore(text).trimmed();
    setAccessibleName(windowTitle());
    setAccessibleDescription(words);
    text_ = new ReadoutLabel(this, QString(), QRect());
    text_->setText(words);
    drag_ = new FramelessDrag(this);
    // Layout comes last because it places both buttons and text_ and hands the drag area to drag_,
    // so all of these must exist first.
    Layout();
}

// Any id other than Ctl::FirstButton gives the second result, so Escape and an outside close both
// resolve to row.result2.
int SkinMessageBox::ButtonResult(int button) const {
    const ButtonRow row = RowFor(kind_);
    return button == Ctl::FirstButton ? row.result1 : row.result2;
}

void SkinMessageBox::Layout() {
    // The top-right corner's layout size sets every margin, and Render draws all four corners as
    // if they had this size.
    corner_ = Skin::SizeOf(Skin::Bitmap(Bmp::FrameTopRight));
    const QFontMetrics metrics(font());
    int widest = 0;
    shownLines_.clear();
    for (const QString& line : lines_) {
        shownLines_.append(WrapLine(line, metrics, kWidestLine));
    }
    for (const QString& line : shownLines_) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The box grows with the wrapped text, up to the screen; beyond it the last lines are cut.
    const int screenHeight = QApplication::primaryScreen() != nullptr
                                 ? QApplication::primaryScreen()->availableGeometry().height()
                                 : 1024;
    // This is the number of lines that fit between the corners and the 32 pixels added below the
    // text, and it is at least one. Example: an available height of 1000 with corners 20 high
    // gives (1000 - 40 - 32) / 16 = 58, so any wrapped lines after the 58th are dropped.
    const int mostLines = std::max(1, (screenHeight - 2 * corner_.height() - 32) / kLineHeight);
    if (shownLines_.size() > mostLines) {
        shownLines_ = shownLines_.mid(0, mostLines);
    }
    const int textHeight = kLineHeight * static_cast<int>(shownLines_.size());
    int width = widest + 70 + 2 * corner_.width();
    // 235 is exactly the span of the two-button row, from width/2 - 117 to width/2 + 118, so a
    // short text still leaves room for both buttons.
    width = std::max(width, 2 * corner_.width() + 235);
    // Up to three lines (48 pixels), the inner height stays at 82, and Render centres the picture
    // on that height. Four lines (64 pixels) give 64 + 32 = 96.
    const int height = (textHeight < 50 ? 82 : textHeight + 32) + 2 * corner_.height();
    const int buttonY = height - corner_.height() / 2 - 32;
    if (twoButtons_) {
        // The two 95-wide buttons leave a 45-pixel gap between them; a single button spans width/2
        // - 47 to width/2 + 48.
        button1_->setGeometry(width / 2 - 117, buttonY, 95, 22);
        button2_->setGeometry(width / 2 + 23, buttonY, 95, 22);
    } else {
        button1_->setGeometry(width / 2 - 47, buttonY, 95, 22);
    }
    setFixedSize(width, height);
    // Only the masked region of the window is shown, which rounds its corners; the mask is rebuilt
    // here because the size has just changed.
    setMask(RoundedRegion(QRect(QPoint(1, 1), QPoint(width - 1, height - 1)), 40));
    offscreen_ = Skin::Canvas(QSize(width, height), QColor(31, 31, 31));
    dragArea_ = rect().adjusted(23, 11, -23, -16);
    text_->setGeometry(corner_.width() + kTextIndent, corner_.height(),
                       width - 2 * corner_.width() - kTextIndent, textHeight);
    drag_->SetExclusion(dragArea_);
    Render();
}

void SkinMessageBox::Render() {
    QPainter p(&offscreen_);
    // Sizes come from SizeOf because offscreen_ holds Ratio() device pixels per layout pixel; its
    // raw size would be too large on high-density screens.
    const int w = Skin::SizeOf(offscreen_).width();
    const int h = Skin::SizeOf(offscreen_).height();
    p.fillRect(offscreen_.rect(), QColor(31, 31, 31));
    p.setFont(font());
    p.setPen(QColor(255, 255, 255));
    // Each shown line gets its own 16-pixel row with TextSingleLine, so the wrapping done in
    // Layout is the only wrapping.
    for (int i = 0; i < shownLines_.size(); ++i) {
        p.drawText(QRect(corner_.width() + kTextIndent, corner_.height() + kLineHeight * i,
                         w - corner_.width() * 2 - kTextIndent + 70, kLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLines_[i]);
    }
    // The text and the picture are drawn before the frame, so frame pieces cover anything that
    // reaches the border.
    p.drawPixmap(corner_.width(), (h - 82) / 2, Skin::Bitmap(Bmp::MessagePicture));
    const QPixmap top = Skin::Bitmap(Bmp::FrameTop);
    const QPixmap bottom = Skin::Bitmap(Bmp::FrameBottom);
    const QPixmap left = Skin::Bitmap(Bmp::FrameLeft);
    const QPixmap right = Skin::Bitmap(Bmp::FrameRight);
    const int cw = corner_.width();
    const int ch = corner_.height();
    p.drawPixmap(0, 0, Skin::Bitmap(Bmp::FrameTopLeft));
    p.drawPixmap(w - cw, 0, Skin::Bitmap(Bmp::FrameTopRight));
    p.drawPixmap(0, h - ch, Skin::Bitmap(Bmp::FrameBottomLeft));
    p.drawPixmap(w - cw, h - ch, Skin::Bitmap(Bmp::FrameBottomRight));
    const QSize topSize = Skin::SizeOf(top);
    const QSize bottomSize = Skin::SizeOf(bottom);
    const QSize leftSize = Skin::SizeOf(left);
    const QSize rightSize = Skin::SizeOf(right);
    // A step of at least 1 keeps the loop finite when a frame bitmap is null and has zero size.
    const int stepX = std::max(1, topSize.width());
    for (int x = cw; x < w - cw; x += stepX) {
        // The last tile is cut to what remains. Example: with w = 300, cw = 20 and a 64-wide top
        // piece, full tiles go at x = 20, 84, 148 and 212, and only 4 pixels at 276, ending at 280
        // where the right corner begins.
        const int piece = std::min(stepX, w - cw - x);
        Skin::DrawPart(p, QPoint(x, 0), top, QRect(0, 0, piece, topSize.height()));
        Skin::DrawPart(p, QPoint(x, h - bottomSize.height()), bottom,
                       QRect(0, 0, piece, bottomSize.height()));
    }
    const int stepY = std::max(1, leftSize.height());
    for (int y = ch; y < h - ch; y += stepY) {
        const int piece = std::min(stepY, h - ch - y);
        Skin::DrawPart(p, QPoint(0, y), left, QRect(0, 0, leftSize.width(), piece));
        Skin::DrawPart(p, QPoint(w - rightSize.width(), y), right,
                       QRect(0, 0, rightSize.width(), piece));
    }
}

void SkinMessageBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // offscreen_ covers the whole box, which is why WA_OpaquePaintEvent is set and nothing else is
    // painted here.
    p.drawPixmap(0, 0, offscreen_);
}

void SkinMessageBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Enter answers with the default button's result wherever the keyboard focus is.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            done(ButtonResult(secondIsDefault_ ? Ctl::SecondButton : Ctl::FirstButton));
            return;
        // Escape always takes the second button's result: Cancel or No where there are two
        // buttons, and IDOK on a single-OK box.
        case Qt::Key_Escape:
            done(ButtonResult(Ctl::SecondButton));
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

int SkinMessageBox::Show(const std::string& text, unsigned type, QWidget* parent) {
    // The box lives on the stack for one ExecQuestion, which keeps it on top, centres it on the
    // main window and runs it modally.
    SkinMessageBox box(text, type, parent);
    int result = ExecQuestion(&box);
    // Closed some other way (the window manager): the result of button 2, as Escape gives.
    return result == QDialog::Rejected ? box.ButtonResult(Ctl::SecondButton) : result;
}

void SkinMessageBox::InstallHook() {
    SetMessageBoxHook([](const std::string& text, unsigned type) {
        // Before a QApplication exists no box can be shown, so the text goes to stderr and the
        // first button's result is returned at once, for example IDYES for MB_YESNO.
        if (QApplication::instance() == nullptr) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return RowFor(type & 0xF).result1;
        }
        // The text is captured by reference, which holds only because RunOnGuiThread waits for the
        // answer. The parent is whichever window is active when the box opens.
        return RunOnGuiThread(
            [&text, type] { return Show(text, type, QApplication::activeWindow()); });
    });
}

}  // namespace kx
