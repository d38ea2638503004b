/*
 * Supplies skin pictures by numeric id. A PNG named after the id in the skin folder wins;
 * otherwise the picture is drawn here with QPainter. Every drawn canvas uses the current device
 * pixel ratio, which is the one SetRatio chose or else the application's. Pictures are cached per
 * id under one mutex, and the cache empties when the ratio, the chosen ratio or the folder
 * changes. Button ids map to a table of looks that DrawButton turns into pictures; other ids go
 * through frame arrays and a switch. The dialog font, style sheet, window flags, ground colour and
 * focus ring come from here too.
 */
#include "ui/gui/Skin.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/Settings.h"
#include "res/BitmapIds.h"
#include "res/Strings.h"

namespace kx {
namespace {

// The palette of the skin.
const QColor kGround(28, 28, 28);
const QColor kPanel(38, 41, 47);
const QColor kEdge(86, 92, 104);
const QColor kAccent(58, 160, 255);
const QColor kText(255, 255, 255);

// The face picks a button picture's gradient, border and ink, and whether it gets the bevel, the
// stripe and a lit lamp.
enum class Face { Normal, Hover, Pressed, Selected };

// The accents that tell the command buttons apart.
const QColor kBlue(58, 160, 255);
const QColor kGreen(70, 200, 110);
const QColor kRed(230, 80, 70);
const QColor kAmber(240, 170, 50);
const QColor kViolet(170, 120, 240);
const QColor kTeal(40, 200, 190);

// The glyph is a cross or a bar drawn on the title-bar buttons; None draws nothing.
enum class Glyph { None, Close, Minimize };

// Everything DrawButton needs for one picture. The three ids of a triple differ only in face.
struct ButtonLook {
    QSize size;
    Face face;
    QColor accent;
    Glyph glyph = Glyph::None;
    bool lamp = false;  // a source button: a lamp that lights when the button is the selected one
};

// Every button bitmap: id -> its look. Triples are (normal, hover, pressed) in the order the
// windows hand them to their buttons.
const std::map<int, ButtonLook>& ButtonTable() {
    // The table is built once, on first use; C++ makes the initialisation of a function-local
    // static run only once, even with several threads.
    static const std::map<int, ButtonLook> table = [] {
        std::map<int, ButtonLook> t;
        // triple enters three ids with the faces Normal, Hover and Pressed and the same size,
        // accent, glyph and lamp. An id entered twice keeps its last entry.
        auto triple = [&t](int normal, int hover, int pressed, QSize size, QColor accent,
                           Glyph glyph = Glyph::None, bool lamp = false) {
            t[normal] = {size, Face::Normal, accent, glyph, lamp};
            t[hover] = {size, Face::Hover, accent, glyph, lamp};
            t[pressed] = {size, Face::Pressed, accent, glyph, lamp};
        };
        // Title bar and main window.
        triple(Bmp::CloseNormal, Bmp::CloseHover, Bmp::ClosePressed, {19, 19}, kRed, Glyph::Close);
        triple(Bmp::MinimizeNormal, Bmp::MinimizeHover, Bmp::MinimizePressed, {19, 19}, kBlue,
               Glyph::Minimize);
        triple(Bmp::HelpNormal, Bmp::HelpHover, Bmp::HelpPressed, {40, 19}, kBlue);
        triple(Bmp::UpgradeNormal, Bmp::UpgradeHover, Bmp::UpgradePressed, {68, 22}, kAmber);
        // View buttons: a selected view has one picture.
        t[Bmp::CodesViewSelected] = {{118, 47}, Face::Selected, kBlue};
        triple(Bmp::SavesViewNormal, Bmp::SavesViewHover, Bmp::SavesViewPressed, {118, 47}, kBlue);
        triple(Bmp::CodesViewNormal, Bmp::CodesViewHover, Bmp::CodesViewPressed, {118, 47}, kBlue);
        t[Bmp::SavesViewSelected] = {{118, 47}, Face::Selected, kBlue};
        // Source buttons.
        triple(Bmp::CartridgeCodesNormal, Bmp::CartridgeCodesHover, Bmp::CartridgeCodesPressed,
               {127, 35}, kGreen, Glyph::None, true);
        triple(Bmp::CartridgeSavesNormal, Bmp::CartridgeSavesHover, Bmp::CartridgeSavesPressed,
               {127, 35}, kGreen, Glyph::None, true);
        triple(Bmp::PcDatabaseNormal, Bmp::PcDatabaseHover, Bmp::PcDatabasePressed, {128, 35},
               kGreen, Glyph::None, true);
        triple(Bmp::OnlineNormal, Bmp::OnlineHover, Bmp::OnlinePressed, {156, 35}, kGreen,
               Glyph::None, true);
        // Command buttons of the codes and saves views.
        const QSize command(113, 24);
        triple(Bmp::BackupNormal, Bmp::BackupHover, Bmp::BackupPressed, command, kBlue);  // backup
        triple(Bmp::RestoreNormal, Bmp::RestoreHover, Bmp::RestorePressed, command,
               kGreen);  // restore
        triple(Bmp::DownloadNormal, Bmp::DownloadHover, Bmp::DownloadPressed, command,
               kTeal);                                                                   // download
        triple(Bmp::DeleteNormal, Bmp::DeleteHover, Bmp::DeletePressed, command, kRed);  // delete
        triple(Bmp::SendNormal, Bmp::SendHover, Bmp::SendPressed, command, kViolet);     // send
        triple(Bmp::ManualEntryNormal, Bmp::ManualEntryHover, Bmp::ManualEntryPressed, command,
               kAmber);  // manual entry / get from cart
        triple(Bmp::ImportCodesNormal, Bmp::ImportCodesHover, Bmp::ImportCodesPressed, command,
               kAmber);  // import codes
        triple(Bmp::ImportSavesNormal, Bmp::ImportSavesHover, Bmp::ImportSavesPressed, command,
               kAmber);  // import saves
        triple(Bmp::WebSiteNormal, Bmp::WebSiteHover, Bmp::WebSitePressed, command,
               kBlue);  // web site
        triple(Bmp::SearchNormal, Bmp::SearchHover, Bmp::SearchPressed, {64, 21},
               kBlue);  // online search
        // Message box buttons (up, down).
        const QSize box(95, 22);
        // Message-box buttons have only an up face (Normal) and a down face (Pressed).
        t[Bmp::OkUp] = {box, Face::Normal, kGreen};
        t[Bmp::OkDown] = {box, Face::Pressed, kGreen};
        t[Bmp::YesUp] = {box, Face::Normal, kGreen};
        t[Bmp::YesDown] = {box, Face::Pressed, kGreen};
        t[Bmp::CancelUp] = {box, Face::Normal, kRed};
        t[Bmp::CancelDown] = {box, Face::Pressed, kRed};
        t[Bmp::NoUp] = {box, Face::Normal, kRed};
        t[Bmp::NoDown] = {box, Face::Pressed, kRed};
        t[Bmp::RetryUp] = {box, Face::Normal, kAmber};
        t[Bmp::RetryDown] = {box, Face::Pressed, kAmber};
        return t;
    }();
    return table;
}

// Returns the position of id in the array, or -1 when absent. For a frame or level array, that
// position is the frame number or level drawn.
template <size_t N>
int IndexIn(const std::array<int, N>& ids, int id) {
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A canvas at the current ratio, filled with the ground unless another colour is given.
QPixmap Blank(int w, int h, QColor fill = kGround) {
    return Skin::Canvas(QSize(w, h), fill);
}

// The ratio SetRatio chose; 0 follows the screens.
std::atomic<double> chosenRatio{0.0};

// A part of a drawn picture, given in layout pixels.
QPixmap CopyPart(const QPixmap& picture, int x, int y, int w, int h) {
    // The rectangle is given in layout pixels and scaled to device pixels: at ratio 1.5, a
    // 24-pixel piece at x 176 is copied from device x 264, 36 wide.
    const qreal r = picture.devicePixelRatio();
    QPixmap part = picture.copy(qRound(x * r), qRound(y * r), qRound(w * r), qRound(h * r));
    // The part keeps the picture's ratio, so it lays out at its layout size.
    part.setDevicePixelRatio(r);
    return part;
}

void Antialias(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// Blends each channel linearly, so t 0 gives a and t 1 gives b; black and (200,100,0) at 0.25 give
// (50,25,0). Alpha is not blended, and the result is opaque.
QColor Mix(QColor a, QColor b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Draws a button from its look in layers, in order: the body, the top highlight, the accent
// stripe, the lamp, then the glyph.
QPixmap DrawButton(const ButtonLook& look) {
    const int w = look.size.width();
    const int h = look.size.height();
    QPixmap pixmap = Blank(w, h);
    QPainter p(&pixmap);
    Antialias(p);
    // The half-pixel inset puts the 1-pixel border on whole device pixels at ratio 1, so it draws
    // sharp.
    QRectF body(0.5, 0.5, w - 1.0, h - 1.0);
    // The radius is a third of the height, at most 6. Every size in the table is 19 or more high,
    // so each gets 6; a button 15 high would get 5.
    const double radius = std::min(6.0, h / 3.0);
    QLinearGradient fill(0, 0, 0, h);
    QColor border = kEdge;
    switch (look.face) {
        case Face::Normal:
            fill.setColorAt(0, QColor(66, 71, 80));
            fill.setColorAt(0.5, QColor(44, 47, 54));
            fill.setColorAt(1, QColor(30, 32, 37));
            break;
        case Face::Hover:
            // Hover tints the normal gradient toward the accent, 35% at the top down to 15% at the
            // bottom, and takes the accent as its border.
            fill.setColorAt(0, Mix(QColor(70, 76, 88), look.accent, 0.35));
            fill.setColorAt(0.5, Mix(QColor(48, 52, 60), look.accent, 0.25));
            fill.setColorAt(1, Mix(QColor(32, 34, 40), look.accent, 0.15));
            border = look.accent;
            break;
        case Face::Pressed:
            fill.setColorAt(0, QColor(16, 17, 20));
            fill.setColorAt(1, Mix(QColor(34, 37, 43), look.accent, 0.30));
            border = look.accent.darker(130);
            break;
        case Face::Selected:
            fill.setColorAt(0, look.accent.lighter(120));
            fill.setColorAt(0.5, look.accent.darker(140));
            fill.setColorAt(1, look.accent.darker(220));
            border = look.accent.lighter(140);
            break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);
    // A thin highlight along the top edge gives the face its bevel.
    if (look.face != Face::Pressed && h > 12) {
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(radius, 1.5), QPointF(w - radius, 1.5));
    }
    // The accent mark at the left of the wider buttons.
    if (w >= Skin::kStripeMinButtonWidth && !look.lamp && look.face != Face::Selected) {
        // The stripe runs from x 4 to kStripeRight, 4 pixels in from top and bottom; the normal
        // face shows it dimmed.
        QColor mark = look.face == Face::Normal ? look.accent.darker(160) : look.accent;
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawRoundedRect(QRectF(4, 4, Skin::kStripeRight - 4, h - 8), 1.5, 1.5);
    }
    if (look.lamp) {
        // The lamp is lit only on the pressed face. It is 8 pixels square and ends 8 pixels from
        // the right edge and 5 from the bottom.
        bool lit = look.face == Face::Pressed;
        QRectF lamp(w - 16, h - 13, 8, 8);
        QRadialGradient glow(lamp.center(), 5);
        glow.setColorAt(0, lit ? look.accent.lighter(150) : QColor(70, 70, 70));
        glow.setColorAt(1, lit ? look.accent.darker(150) : QColor(30, 30, 30));
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.setBrush(glow);
        p.drawEllipse(lamp);
    }
    // Glyphs are light grey on the normal face and white on the others.
    QColor ink = look.face == Face::Normal ? QColor(220, 220, 220) : kText;
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    if (look.glyph == Glyph::Close) {
        // The cross keeps 6 pixels from each side: on the 19×19 close button, from (6,6) to
        // (13,13).
        p.drawLine(QPointF(6, 6), QPointF(w - 6, h - 6));
        p.drawLine(QPointF(w - 6, 6), QPointF(6, h - 6));
    } else if (look.glyph == Glyph::Minimize) {
        p.drawLine(QPointF(5, h - 6), QPointF(w - 5, h - 6));
    }
    return pixmap;
}

// Check boxes, 14 x 14 to sit in a 14-pixel row.
QPixmap DrawBox(int state) {
    // The ground is transparent, so the colour of the row shows around the box.
    QPixmap pixmap = Blank(14, 14, Qt::transparent);
    QPainter p(&pixmap);
    Antialias(p);
    QRectF box(1.5, 1.5, 11, 11);
    QLinearGradient fill(0, 0, 0, 14);
    fill.setColorAt(0, QColor(20, 22, 26));
    fill.setColorAt(1, QColor(48, 52, 60));
    p.setPen(QPen(QColor(140, 150, 165), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 2, 2);
    // State 1 draws a tick, state 2 a small square for a partly checked box, and any other state
    // the empty box.
    if (state == 1) {
        p.setPen(QPen(QColor(90, 230, 120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3.8, 7.2);
        tick.lineTo(6.2, 9.8);
        tick.lineTo(10.6, 4.2);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (state == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 160, 175));
        p.drawRoundedRect(QRectF(4, 4, 6, 6), 1, 1);
    }
    return pixmap;
}

QPixmap DrawListBackground(QColor tint) {
    const int w = 480;
    const int h = 700;
    QPixmap pixmap = Blank(w, h, QColor(16, 18, 22));
    QPainter p(&pixmap);
    // Every second 14-pixel band, from y 14 to 28, 42 to 56 and so on, is tinted 6% toward the
    // list's accent.
    for (int y = 0; y < h; y += 28) {
        p.fillRect(0, y + 14, w, 14, Mix(QColor(16, 18, 22), tint, 0.06));
    }
    p.setPen(QColor(50, 55, 64));
    p.drawRect(0, 0, w - 1, h - 1);
    return pixmap;
}

QPixmap DrawScrollTrack() {
    // The track is 16 wide and 700 tall, with a rule down the left edge and one down the middle.
    QPixmap pixmap = Blank(16, 700, QColor(22, 24, 28));
    QPainter p(&pixmap);
    p.setPen(QColor(44, 48, 56));
    p.drawLine(0, 0, 0, 699);
    p.setPen(QColor(36, 40, 46));
    p.drawLine(8, 0, 8, 699);
    return pixmap;
}

QPixmap DrawArrow(bool up, bool pressed) {
    // The pressed arrow takes a dark blue ground and an accent-coloured triangle.
    QPixmap pixmap = Blank(16, 16, pressed ? QColor(20, 40, 70) : QColor(44, 48, 56));
    QPainter p(&pixmap);
    Antialias(p);
    p.setPen(QColor(70, 76, 88));
    p.drawRect(0, 0, 15, 15);
    QPolygonF triangle;
    if (up) {
        triangle << QPointF(8, 4.5) << QPointF(12.5, 10.5) << QPointF(3.5, 10.5);
    } else {
        triangle << QPointF(8, 11.5) << QPointF(12.5, 5.5) << QPointF(3.5, 5.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? kAccent : QColor(200, 205, 215));
    p.drawPolygon(triangle);
    return pixmap;
}

// Thumb pieces: top cap, middle tile, bottom cap, each 16 wide.
QPixmap DrawThumbPiece(int piece, bool dragging) {
    // The caps are 5 high and the middle tile is 4. The tile is plain fills without rounding.
    const int h = piece == 1 ? 4 : 5;
    QPixmap pixmap = Blank(16, h, QColor(22, 24, 28));
    QPainter p(&pixmap);
    QColor body = dragging ? kAccent : QColor(100, 110, 126);
    QColor edge = dragging ? kAccent.lighter(140) : QColor(140, 150, 166);
    if (piece == 1) {
        p.fillRect(2, 0, 12, h, body);
        p.fillRect(2, 0, 1, h, edge);
        p.fillRect(13, 0, 1, h, body.darker(140));
        return pixmap;
    }
    Antialias(p);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // Caps are halves of a rounded end; the tile continues the straight part.
    QRectF round = piece == 0 ? QRectF(2, 0, 12, 12) : QRectF(2, h - 12, 12, 12);
    // A 12×12 rounded rectangle clipped to a 5-pixel piece leaves only one rounded end: the top
    // end for the top cap, the bottom end for the bottom cap.
    p.setClipRect(QRect(0, 0, 16, h));
    p.drawRoundedRect(round, 4, 4);
    // The row that meets the tile (row 4 of the top cap, row 0 of the bottom one) is filled fully,
    // so the join shows no notch.
    p.fillRect(piece == 0 ? QRect(2, 4, 12, 1) : QRect(2, 0, 12, 1), body);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(piece == 0 ? QRect(2, 2, 1, h - 2) : QRect(2, 0, 1, h - 2), edge);
    return pixmap;
}

// level counts lit segments from the bottom, so 0 lights none and 7 lights all. Segment i sits at
// y 64 − 9i, 10 + 2i wide and centred on x 16: segment 3 lies at y 37, 16 wide, from x 8.
QPixmap DrawMeter(int level) {
    QPixmap pixmap = Blank(32, 74, QColor(20, 22, 26));
    QPainter p(&pixmap);
    Antialias(p);
    p.setPen(QColor(60, 64, 72));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 73), 4, 4);
    for (int i = 0; i < 7; ++i) {
        // Segment 0 at the bottom; wider the higher it sits.
        int y = 64 - i * 9;
        int half = 5 + i;
        QRectF seg(16 - half, y, half * 2, 6);
        bool lit = i < level;
        // Lit colours shade from green at the bottom segment to light blue at the top one.
        QColor on = Mix(QColor(60, 210, 90), QColor(120, 220, 255), i / 6.0);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? on : QColor(44, 48, 54));
        p.drawRoundedRect(seg, 2, 2);
    }
    return pixmap;
}

// The message box frame: drawn once on a large box and cut into corners and edge tiles.
QPixmap DrawFrameBox() {
    // An outer rounded rectangle of radius 20 and an inner one of radius 12, inset by 9, leave a
    // 9-pixel band.
    const int size = 200;
    QPixmap pixmap = Blank(size, size, QColor(31, 31, 31));
    QPainter p(&pixmap);
    Antialias(p);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0, 0, size, size), 20, 20);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(9, 9, size - 18, size - 18), 12, 12);
    QLinearGradient band(0, 0, size, size);
    band.setColorAt(0, QColor(92, 100, 116));
    band.setColorAt(0.5, QColor(52, 56, 66));
    band.setColorAt(1, QColor(36, 39, 46));
    p.fillRect(pixmap.rect(), kGround);
    // The band's diagonal gradient runs light at the top left to dark at the bottom right.
    p.fillPath(outer.subtracted(inner), band);
    p.fillPath(inner, QColor(31, 31, 31));
    p.setPen(QPen(QColor(58, 160, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9.5, 9.5, size - 19, size - 19), 12, 12);
    p.setPen(QPen(QColor(140, 150, 170), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 20, 20);
    return pixmap;
}

QPixmap FramePiece(int id) {
    const QPixmap box = DrawFrameBox();  // at the ratio of the moment; the pieces are cached
    // Corners are cut 24 square from the box's corners. Edge tiles are cut at offset 88, which is
    // (200 − 24) / 2, the middle of each side, so they hold straight band only.
    const int c = 24;
    const int far = 200 - c;
    switch (id) {
        case Bmp::FrameTopLeft:
            return CopyPart(box, 0, 0, c, c);
        case Bmp::FrameTopRight:
            return CopyPart(box, far, 0, c, c);
        case Bmp::FrameBottomLeft:
            return CopyPart(box, 0, far, c, c);
        case Bmp::FrameBottomRight:
            return CopyPart(box, far, far, c, c);
        case Bmp::FrameTop:
            return CopyPart(box, 88, 0, c, c);
        case Bmp::FrameBottom:
            return CopyPart(box, 88, far, c, c);
        case Bmp::FrameLeft:
            return CopyPart(box, 0, 88, c, c);
        case Bmp::FrameRight:
            return CopyPart(box, far, 88, c, c);
        default:
            // Any other id gives a null pixmap.
            return QPixmap();
    }
}

// A small cartridge: the picture of the message box and of the splash window.
void PaintCartridge(QPainter& p, QRectF r, QColor label) {
    QPainterPath body;
    // The top-left corner is cut at 18% of the width.
    const double notch = r.width() * 0.18;
    body.moveTo(r.left(), r.top() + notch);
    body.lineTo(r.left() + notch, r.top());
    body.lineTo(r.right(), r.top());
    body.lineTo(r.right(), r.bottom());
    body.lineTo(r.left(), r.bottom());
    body.closeSubpath();
    QLinearGradient shell(r.topLeft(), r.bottomRight());
    shell.setColorAt(0, QColor(150, 156, 170));
    shell.setColorAt(1, QColor(72, 76, 88));
    p.setPen(QPen(QColor(20, 20, 24), 1.2));
    p.setBrush(shell);
    p.drawPath(body);
    QRectF sticker(r.left() + r.width() * 0.14, r.top() + r.height() * 0.16, r.width() * 0.72,
                   r.height() * 0.50);
    QLinearGradient tag(sticker.topLeft(), sticker.bottomLeft());
    tag.setColorAt(0, label.lighter(130));
    tag.setColorAt(1, label.darker(150));
    p.setBrush(tag);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(sticker, 3, 3);
    QFont font = Skin::Font(true);
    // The text is half the sticker's height, at least 8 pixels.
    font.setPixelSize(std::max(8, static_cast<int>(sticker.height() * 0.5)));
    p.setFont(font);
    p.setPen(kText);
    p.drawText(sticker, Qt::AlignCenter, "KX");
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 180, 80));
    const double pinTop = r.bottom() - r.height() * 0.14;
    // Six pins 7% of the width wide start at 16% across in 12% steps, so the last ends at 83%.
    for (int i = 0; i < 6; ++i) {
        double x = r.left() + r.width() * (0.16 + i * 0.12);
        p.drawRect(QRectF(x, pinTop, r.width() * 0.07, r.height() * 0.10));
    }
}

QPixmap DrawMessagePicture() {
    QPixmap pixmap = Blank(50, 50, QColor(31, 31, 31));
    QPainter p(&pixmap);
    Antialias(p);
    PaintCartridge(p, QRectF(8, 4, 34, 42), kAccent);
    return pixmap;
}

// The ground of the download, progress and busy windows: a dark plate with a rim.
QPixmap DrawPlate(int w, int h, const QString& title) {
    QPixmap pixmap = Blank(w, h);
    QPainter p(&pixmap);
    Antialias(p);
    QLinearGradient ground(0, 0, 0, h);
    ground.setColorAt(0, QColor(44, 48, 56));
    ground.setColorAt(0.35, kGround);
    ground.setColorAt(1, kGround);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    // Three nested outlines of radius 30, 28 and 24 give the rim; the title, when given, sits
    // along the top.
    p.drawRoundedRect(QRectF(0, 0, w, h), 30, 30);
    p.setPen(QPen(QColor(110, 118, 134), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 28, 28);
    p.setPen(QPen(QColor(58, 160, 255, 120), 1));
    p.drawRoundedRect(QRectF(6.5, 6.5, w - 13, h - 13), 24, 24);
    if (!title.isEmpty()) {
        QFont font = Skin::Font(true);
        p.setFont(font);
        p.setPen(QColor(150, 170, 200));
        p.drawText(QRect(24, 10, w - 48, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    return pixmap;
}

// The well behind the eleven-segment bar of the download and progress windows.
void PaintBarWell(QPainter& p) {
    p.setPen(QColor(70, 76, 88));
    p.setBrush(QColor(8, 8, 10));
    // Both the download and progress grounds draw the well here, so the bar sits at the same place
    // in both windows.
    p.drawRoundedRect(QRectF(247.5, 146.5, 199, 26), 5, 5);
}

QPixmap DrawDownloadBackground() {
    QPixmap pixmap = DrawPlate(470, 190, QString());
    QPainter p(&pixmap);
    Antialias(p);
    p.setPen(QColor(60, 66, 76));
    p.setBrush(QColor(14, 15, 18));
    p.drawRoundedRect(QRectF(56.5, 31.5, 360, 85), 8, 8);
    PaintBarWell(p);
    return pixmap;
}

QPixmap DrawProgressBackground() {
    QPixmap pixmap = DrawPlate(470, 190, QString());
    QPainter p(&pixmap);
    Antialias(p);
    p.setPen(QColor(60, 66, 76));
    p.setBrush(QColor(14, 15, 18));
    p.drawRoundedRect(QRectF(63.5, 30.5, 342, 99), 8, 8);
    PaintBarWell(p);
    return pixmap;
}

void PaintMonitor(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(150, 160, 176), 1.5));
    p.setBrush(QColor(20, 40, 70));
    QRectF screen(r.left(), r.top(), r.width(), r.height() * 0.7);
    p.drawRoundedRect(screen, 3, 3);
    p.setBrush(QColor(150, 160, 176));
    p.drawRect(QRectF(r.center().x() - 3, screen.bottom(), 6, r.height() * 0.15));
    p.drawRoundedRect(QRectF(r.center().x() - r.width() * 0.3, r.bottom() - r.height() * 0.12,
                             r.width() * 0.6, r.height() * 0.12),
                      2, 2);
}

void PaintGlobe(QPainter& p, QPointF c, double radius) {
    QRadialGradient sea(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    sea.setColorAt(0, QColor(90, 170, 255));
    sea.setColorAt(1, QColor(20, 60, 130));
    p.setPen(QPen(QColor(150, 200, 255), 1.2));
    p.setBrush(sea);
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(180, 220, 255, 160), 1));
    p.drawEllipse(c, radius * 0.45, radius);
    p.drawLine(QPointF(c.x() - radius, c.y()), QPointF(c.x() + radius, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - radius), QPointF(c.x(), c.y() + radius));
}

// Packets travelling along a path from x0 to x1; the frame number moves them.
void PaintPackets(QPainter& p, double x0, double x1, double y, int frame, int frames) {
    // Five packets travel a fifth of a cycle apart. frame/frames moves them along, and fmod wraps
    // each back to the start. Brightness is sin(πt), so with frames 34 and frame 17, packet 0 is
    // halfway along at full brightness.
    const double span = x1 - x0;
    p.setPen(QPen(QColor(50, 60, 76), 2, Qt::DotLine));
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
    const int count = 5;
    for (int k = 0; k < count; ++k) {
        double t =
            std::fmod(static_cast<double>(frame) / frames + static_cast<double>(k) / count, 1.0);
        double x = x0 + t * span;
        double fade = std::sin(t * 3.14159265);
        QColor c = Mix(QColor(30, 60, 110), QColor(120, 230, 255), fade);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x - 6, y - 4, 12, 8), 2, 2);
    }
}

// frame is the position in Bmp::DownloadFrames, taken against a cycle of 34.
QPixmap DrawDownloadFrame(int frame) {
    QPixmap pixmap = Blank(353, 78, QColor(14, 15, 18));
    QPainter p(&pixmap);
    Antialias(p);
    PaintGlobe(p, QPointF(40, 39), 28);
    PaintMonitor(p, QRectF(283, 12, 56, 54));
    PaintPackets(p, 80, 272, 39, frame, 34);
    return pixmap;
}

QPixmap DrawProgressFrame(int frame) {
    QPixmap pixmap = Blank(335, 92, QColor(14, 15, 18));
    QPainter p(&pixmap);
    Antialias(p);
    PaintMonitor(p, QRectF(12, 16, 64, 62));
    PaintCartridge(p, QRectF(272, 16, 48, 60), QColor(70, 200, 110));
    PaintPackets(p, 88, 262, 46, frame, 34);
    // A pulse on the cartridge's lamp, so even a still packet row shows life.
    double pulse = 0.5 + 0.5 * std::sin(frame * 2 * 3.14159265 / 34);
    // The pulse goes 0.5 at frame 0, near 1 at frames 8 and 9, near 0 at frames 25 and 26, and
    // back to 0.5 at frame 34.
    p.setPen(Qt::NoPen);
    p.setBrush(Mix(QColor(60, 30, 30), QColor(255, 80, 60), pulse));
    p.drawEllipse(QPointF(311, 24), 3, 3);
    return pixmap;
}

QPixmap DrawBusyFrame(int frame) {
    QPixmap pixmap = Blank(75, 75, kGround);
    QPainter p(&pixmap);
    Antialias(p);
    const QPointF c(37.5, 37.5);
    for (int k = 0; k < 16; ++k) {
        // Sixteen dots lie on a circle of radius 26. age is how many frames ago dot k led; the +16
        // keeps it non-negative when frame is less than k. Dots aged 0 to 5 fade from full to 1/6,
        // and older dots stay dim. At frame 3, dot 3 is full, dot 2 at 5/6 and dot 0 at 1/2.
        int age = (frame - k + 16) % 16;
        // The −π/2 puts dot 0 at the top, since y grows downward.
        double angle = k * 2 * 3.14159265 / 16 - 3.14159265 / 2;
        QPointF at(c.x() + 26 * std::cos(angle), c.y() + 26 * std::sin(angle));
        double strength = age < 6 ? 1.0 - age / 6.0 : 0.0;
        p.setPen(Qt::NoPen);
        p.setBrush(Mix(QColor(48, 52, 60), QColor(120, 210, 255), strength));
        p.drawEllipse(at, 3.0 + 2.0 * strength, 3.0 + 2.0 * strength);
    }
    return pixmap;
}

QPixmap DrawBusyBackground() {
    QPixmap pixmap = DrawPlate(195, 190, QString());
    QPainter p(&pixmap);
    Antialias(p);
    QFont font = Skin::Font(true);
    p.setFont(font);
    p.setPen(QColor(190, 200, 215));
    p.drawText(QRect(0, 130, 195, 20), Qt::AlignCenter,
               QString::fromUtf8(NamedString("SkinBusyCaption").c_str()));
    return pixmap;
}

QPixmap DrawSplash() {
    const int w = 440;
    const int h = 260;
    QPixmap pixmap = Blank(w, h);
    QPainter p(&pixmap);
    Antialias(p);
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0, QColor(24, 40, 70));
    ground.setColorAt(0.6, QColor(18, 20, 26));
    ground.setColorAt(1, QColor(10, 10, 12));
    p.fillRect(pixmap.rect(), ground);
    p.setPen(QPen(QColor(58, 160, 255), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    PaintCartridge(p, QRectF(34, 58, 110, 136), kAccent);
    QFont title = Skin::Font(true);
    title.setPixelSize(30);
    p.setFont(title);
    p.setPen(kText);
    p.drawText(QRect(170, 70, 260, 40), Qt::AlignLeft | Qt::AlignVCenter, "Kobaltrix");
    QFont sub = Skin::Font(true);
    sub.setPixelSize(18);
    p.setFont(sub);
    p.setPen(QColor(120, 190, 255));
    p.drawText(QRect(170, 110, 260, 26), Qt::AlignLeft | Qt::AlignVCenter, "for GBA");
    QFont small = Skin::Font(false);
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(170, 178, 190));
    p.drawText(QRect(170, 150, 260, 40), Qt::AlignLeft | Qt::TextWordWrap,
               QString::fromUtf8(NamedString("SkinSplashLine").c_str()));
    p.setPen(QColor(110, 118, 130));
    // The version comes from the KX_PROGRAM_VERSION_STRING macro at compile time.
    p.drawText(QRect(170, 222, 250, 20), Qt::AlignRight | Qt::AlignVCenter,
               QString("Version ") + KX_PROGRAM_VERSION_STRING);
    return pixmap;
}

// Page headers: a title on a dark strip with an accent line underneath.
QPixmap DrawHeader(const char* key, QColor accent) {
    const int w = 500;
    const int h = 24;
    QPixmap pixmap = Blank(w, h);
    QPainter p(&pixmap);
    Antialias(p);
    QLinearGradient strip(0, 0, w, 0);
    // The strip fades from the panel colour, tinted 25% toward the accent, to the ground. The
    // lowest two rows are solid accent.
    strip.setColorAt(0, Mix(kPanel, accent, 0.25));
    strip.setColorAt(1, kGround);
    p.fillRect(QRect(0, 0, w, h - 2), strip);
    p.fillRect(QRect(0, h - 2, w, 2), accent);
    QFont font = Skin::Font(true);
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRect(10, 0, w - 20, h - 2), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(NamedString(key).c_str()));
    return pixmap;
}

QPixmap DrawSeparator() {
    QPixmap pixmap = Blank(500, 6);
    QPainter p(&pixmap);
    QLinearGradient line(0, 0, 500, 0);
    line.setColorAt(0, kAccent.darker(150));
    line.setColorAt(1, kGround);
    p.fillRect(QRect(0, 2, 500, 2), line);
    return pixmap;
}

QPixmap DrawOnlineBackground() {
    const int w = 520;
    const int h = 300;
    QPixmap pixmap = Blank(w, h, kPanel);
    QPainter p(&pixmap);
    p.setPen(QColor(46, 50, 58));
    // A grid line every 20 pixels in both directions.
    for (int x = 0; x < w; x += 20) {
        p.drawLine(x, 0, x, h);
    }
    for (int y = 0; y < h; y += 20) {
        p.drawLine(0, y, w, y);
    }
    return pixmap;
}

// Lookup order is the button table, then the four id arrays, then the switch. An id in none of
// them gives a null pixmap, which Bitmap caches as well.
QPixmap DrawById(int id) {
    auto button = ButtonTable().find(id);
    if (button != ButtonTable().end()) {
        return DrawButton(button->second);
    }
    if (int i = IndexIn(Bmp::DownloadFrames, id); i >= 0) {
        return DrawDownloadFrame(i);
    }
    if (int i = IndexIn(Bmp::ProgressFrames, id); i >= 0) {
        return DrawProgressFrame(i);
    }
    if (int i = IndexIn(Bmp::BusyFrames, id); i >= 0) {
        return DrawBusyFrame(i);
    }
    if (int i = IndexIn(Bmp::MeterLevels, id); i >= 0) {
        return DrawMeter(i);
    }
    switch (id) {
        case Bmp::Splash:
            return DrawSplash();
        case Bmp::Separator:
        case Bmp::SecondSeparator:
            return DrawSeparator();
        case Bmp::CartCodesHeader:
            return DrawHeader("SkinHeader181", kBlue);
        case Bmp::PcCodesHeader:
            return DrawHeader("SkinHeader182", kGreen);
        case Bmp::SavesViewHeader:
            return DrawHeader("SkinHeader183", kAmber);
        case Bmp::PcSavesHeader:
            return DrawHeader("SkinHeader186", kGreen);
        case Bmp::OnlineCodesHeader:
            return DrawHeader("SkinHeaderOnlineCodes", kTeal);
        case Bmp::OnlineSavesHeader:
            return DrawHeader("SkinHeaderOnlineSaves", kTeal);
        case Bmp::OnlineCodesGround:
        case Bmp::OnlineSavesGround:
            return DrawOnlineBackground();
        case Bmp::BoxUnchecked:
            return DrawBox(0);
        case Bmp::BoxChecked:
            return DrawBox(1);
        case Bmp::BoxPartlyChecked:
            return DrawBox(2);
        case Bmp::GamesListGround:
            return DrawListBackground(kBlue);
        case Bmp::ItemsListGround:
            return DrawListBackground(kGreen);
        case Bmp::GamesListTrack:
        case Bmp::ItemsListTrack:
            return DrawScrollTrack();
        case Bmp::ArrowUp:
            return DrawArrow(true, false);
        case Bmp::ArrowUpPressed:
            return DrawArrow(true, true);
        case Bmp::ArrowDown:
            return DrawArrow(false, false);
        case Bmp::ArrowDownPressed:
            return DrawArrow(false, true);
        case Bmp::ThumbTop:
            return DrawThumbPiece(0, false);
        case Bmp::ThumbTopDragged:
            return DrawThumbPiece(0, true);
        case Bmp::ThumbMiddle:
            return DrawThumbPiece(1, false);
        case Bmp::ThumbMiddleDragged:
            return DrawThumbPiece(1, true);
        case Bmp::ThumbBottom:
            return DrawThumbPiece(2, false);
        case Bmp::ThumbBottomDragged:
            return DrawThumbPiece(2, true);
        case Bmp::FrameBottomLeft:
        case Bmp::FrameBottomRight:
        case Bmp::FrameBottom:
        case Bmp::FrameLeft:
        case Bmp::FrameRight:
        case Bmp::FrameTopLeft:
        case Bmp::FrameTopRight:
        case Bmp::FrameTop:
            return FramePiece(id);
        case Bmp::MessagePicture:
            return DrawMessagePicture();
        case Bmp::DownloadGround:
            return DrawDownloadBackground();
        case Bmp::ProgressGround:
            return DrawProgressBackground();
        case Bmp::BusyGround:
            return DrawBusyBackground();
        default:
            return QPixmap();
    }
}

// State shared by every Skin call and guarded by lock. The folder is fixed on first need by Bitmap
// or by SetOverrideFolder, whichever comes first.
struct Cache {
    QMutex lock;
    std::map<int, QPixmap> pictures;
    qreal ratio = 0;  // the ratio the pictures were drawn at
    QString folder;
    bool folderSet = false;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

QString DefaultFolder() {
    // A non-empty KOBALTRIX_SKIN names the folder; when it is set but empty, it counts as unset.
    if (const char* env = std::getenv("KOBALTRIX_SKIN"); env != nullptr && *env != '\0') {
        return QString::fromLocal8Bit(env);
    }
    // Otherwise the folder is ProgramDirectory followed by "skin/".
    return QString::fromLocal8Bit(ProgramDirectory.c_str()) + "skin/";
}

}  // namespace

QPixmap Skin::Bitmap(int id) {
    Cache& cache = TheCache();
    // The lock is held for the whole lookup, drawing included, so two threads never fill the same
    // id at once.
    QMutexLocker guard(&cache.lock);
    // Every stored picture is dropped when the ratio in use differs from the one they were drawn
    // at, e.g. ratio 2 after ratio 1.
    if (const qreal ratio = Ratio(); ratio != cache.ratio) {
        cache.pictures.clear();  // a screen of another density, or a ratio chosen anew
        cache.ratio = ratio;
    }
    auto found = cache.pictures.find(id);
    if (found != cache.pictures.end()) {
        return found->second;
    }
    if (!cache.folderSet) {
        cache.folder = DefaultFolder();
        cache.folderSet = true;
    }
    QPixmap picture;
    // The file is named by the decimal id, e.g. id 5 → "5.png".
    const QString file = QDir(cache.folder).filePath(QString::number(id) + ".png");
    // An empty folder turns file lookup off. A file that fails to load leaves the picture null,
    // and drawing takes over.
    if (!cache.folder.isEmpty() && QFileInfo::exists(file)) {
        picture.load(file, "PNG");
    }
    if (picture.isNull()) {
        picture = DrawById(id);
    }
    // Drawn and loaded pictures alike are kept until the next ratio or folder change.
    cache.pictures[id] = picture;
    return picture;
}

qreal Skin::Ratio() {
    const double chosen = chosenRatio.load();
    if (chosen > 0) {
        return chosen;
    }
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Ratios below 1 are raised to 1; without a GUI application object, the ratio is 1.
    return app != nullptr ? std::max<qreal>(1.0, app->devicePixelRatio()) : 1.0;
}

void Skin::SetRatio(qreal ratio) {
    // Zero or a negative ratio goes back to following the screens; the cache is emptied at once
    // either way.
    chosenRatio = ratio > 0 ? ratio : 0.0;
    Cache& cache = TheCache();
    QMutexLocker guard(&cache.lock);
    cache.pictures.clear();
}

QPixmap Skin::Canvas(QSize size, QColor fill) {
    const qreal r = Ratio();
    // The device size is the layout size times the ratio, rounded up: 19 at ratio 1.25 gives 24
    // device pixels, so no layout pixel is lost.
    QPixmap pixmap(qCeil(size.width() * r), qCeil(size.height() * r));
    pixmap.setDevicePixelRatio(r);
    pixmap.fill(fill);
    return pixmap;
}

QSize Skin::SizeOf(const QPixmap& picture) {
    // The size in layout pixels, the one to lay the picture out by.
    return picture.deviceIndependentSize().toSize();
}

void Skin::DrawPart(QPainter& painter, QPoint at, const QPixmap& picture, QRect part) {
    const qreal r = picture.devicePixelRatio();
    // part is given in the picture's layout pixels. The source is scaled by the picture's own
    // ratio, and the target keeps the part's layout size at `at`.
    painter.drawPixmap(QRectF(at, part.size()), picture,
                       QRectF(part.x() * r, part.y() * r, part.width() * r, part.height() * r));
}

// Draws anew, bypassing both the cache and the skin folder.
QPixmap Skin::Drawn(int id) {
    return DrawById(id);
}

// The ids DrawById handles: button ids in ascending order, since they come from a map, then the
// four id arrays, then the listed ids. The list is built once.
const std::vector<int>& Skin::KnownIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const auto& entry : ButtonTable()) {
            v.push_back(entry.first);
        }
        v.insert(v.end(), Bmp::DownloadFrames.begin(), Bmp::DownloadFrames.end());
        v.insert(v.end(), Bmp::ProgressFrames.begin(), Bmp::ProgressFrames.end());
        v.insert(v.end(), Bmp::BusyFrames.begin(), Bmp::BusyFrames.end());
        v.insert(v.end(), Bmp::MeterLevels.begin(), Bmp::MeterLevels.end());
        // An id added to DrawById's switch must be added here too, or KnownIds will not list it.
        for (int id : {Bmp::Splash,
                       Bmp::Separator,
                       Bmp::SecondSeparator,
                       Bmp::CartCodesHeader,
                       Bmp::PcCodesHeader,
                       Bmp::SavesViewHeader,
                       Bmp::PcSavesHeader,
                       Bmp::OnlineCodesGround,
                       Bmp::OnlineSavesGround,
                       Bmp::BoxUnchecked,
                       Bmp::BoxPartlyChecked,
                       Bmp::BoxChecked,
                       Bmp::GamesListGround,
                       Bmp::ItemsListGround,
                       Bmp::GamesListTrack,
                       Bmp::ItemsListTrack,
                       Bmp::ArrowDownPressed,
                       Bmp::ArrowDown,
                       Bmp::ThumbBottomDragged,
                       Bmp::ThumbBottom,
                       Bmp::ThumbTopDragged,
                       Bmp::ThumbTop,
                       Bmp::ThumbMiddleDragged,
                       Bmp::ThumbMiddle,
                       Bmp::ArrowUpPressed,
                       Bmp::ArrowUp,
                       Bmp::FrameBottomLeft,
                       Bmp::FrameBottomRight,
                       Bmp::FrameBottom,
                       Bmp::MessagePicture,
                       Bmp::FrameLeft,
                       Bmp::FrameRight,
                       Bmp::FrameTopLeft,
                       Bmp::FrameTopRight,
                       Bmp::FrameTop,
                       Bmp::DownloadGround,
                       Bmp::ProgressGround,
                       Bmp::BusyGround,
                       Bmp::OnlineCodesHeader,
                       Bmp::OnlineSavesHeader}) {
            v.push_back(id);
        }
        return v;
    }();
    return ids;
}

// Setting the folder fixes it, so DefaultFolder is not read for Bitmap afterwards. An empty folder
// turns files off. The cache is emptied so that every picture is looked up again.
void Skin::SetOverrideFolder(const QString& folder) {
    Cache& cache = TheCache();
    QMutexLocker guard(&cache.lock);
    cache.folder = folder;
    cache.folderSet = true;
    cache.pictures.clear();
}

QString Skin::OverrideFolder() {
    Cache& cache = TheCache();
    QMutexLocker guard(&cache.lock);
    // Before any folder is fixed, this returns the default without storing it.
    return cache.folderSet ? cache.folder : DefaultFolder();
}

QFont Skin::Font(bool bold) {
    // The named font at 8 points; the style hint makes Qt choose a sans-serif face where that font
    // is missing.
    QFont font("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QString Skin::DialogStyleSheet() {
    // The colours repeat the palette above: #1c1c1c is kGround, #565c68 kEdge and #3aa0ff kAccent,
    // so a palette change belongs in both places.
    return QStringLiteral(
        "QDialog { background: #1c1c1c; }"
        "QLabel { color: #ffffff; }"
        "QLineEdit, QPlainTextEdit, QListWidget { background: #101216; color: #ffffff;"
        "  border: 1px solid #565c68; border-radius: 3px; selection-background-color: #0000ff;"
        "  padding: 2px; }"
        "QLineEdit:focus, QPlainTextEdit:focus, QListWidget:focus { border-color: #3aa0ff; }"
        "QLineEdit:disabled, QPlainTextEdit:disabled { color: #8a8f98; }"
        "QLineEdit:read-only, QPlainTextEdit[readOnly=\"true\"] { background: #1c1c1c;"
        "  color: #c4c8d0; border-style: dashed; }"
        "QPushButton { color: #ffffff; border: 1px solid #565c68; border-radius: 4px;"
        "  padding: 3px 12px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 #424750, stop:0.5 #2c2f36, stop:1 #1e2025); min-height: 16px; }"
        "QPushButton:hover { border-color: #3aa0ff; background: qlineargradient(x1:0, y1:0,"
        "  x2:0, y2:1, stop:0 #4a5a70, stop:1 #2a3444); }"
        "QPushButton:pressed { background: #15171b; }"
        "QPushButton:default { border: 2px solid #3aa0ff; }"
        "QPushButton:disabled { color: #6a6f78; border-color: #3a3e46; }"
        "QCheckBox { color: #ffffff; }"
        "QScrollBar { background: #16181c; width: 14px; height: 14px; margin: 0; }"
        "QScrollBar::handle { background: #646e7e; border-radius: 4px; min-height: 16px;"
        "  min-width: 16px; margin: 2px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

Qt::WindowFlags Skin::DialogFlags() {
    // With CustomizeWindowHint, only the hints listed take effect: a title and a close button,
    // with no minimize or maximize button.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

// The colour matches the dialogs' background in the style sheet.
QColor Skin::WindowColor() {
    return kGround;
}

void Skin::PaintFocusRing(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by one pixel and drawn solid black first, then yellow dots over it, so the
    // dots stand out between black gaps on any ground.
    const QRect ring = rect.adjusted(1, 1, -2, -2);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    painter.drawRect(ring);
    painter.setPen(QPen(QColor(255, 214, 0), 1, Qt::DotLine));
    painter.drawRect(ring);
    painter.restore();
}

}  // namespace kx
