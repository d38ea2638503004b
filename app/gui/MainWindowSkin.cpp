/*
 * Paints the main window's skin pictures with QPainter whenever the skin folder offers no bitmap
 * for them, and keeps each result in a function-local static so later calls reuse it. Top and
 * Lower first ask Skin::Bitmap for an override; only a null pixmap leads to DrawTop or DrawLower.
 * Both drawings share FillGround for the steel background and DrawWell for the recessed bays.
 * DrawLower works in window coordinates shifted up by kTopHeight, so its y = 0 is window y 175.
 * PageRect and SourcePlate return fixed window rectangles that match the drawn frame and shelf.
 */
#include "app/gui/MainWindowSkin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "res/BitmapIds.h"
#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

namespace {

// Light grey that fills the statistics panel; the steel shades below are the backgrounds, and
// kAccent colours the subtitle.
const QColor kPanel(0xE2, 0xE2, 0xE2);
const QColor kSteelDark(24, 27, 34);
const QColor kSteel(44, 50, 62);
const QColor kSteelMid(33, 37, 47);
const QColor kAccent(64, 140, 220);

// A brushed-steel ground: the top part shades from `from` to `to`, the lower part continues
// from there, so the two meet without a seam.
void FillGround(QPainter& painter, const QRect& area, QColor from, QColor to, bool light) {
    // The vertical gradient spans the whole area, so `to` is reached exactly at the bottom row.
    QLinearGradient ground(0, area.top(), 0, area.bottom());
    ground.setColorAt(0.0, from);
    ground.setColorAt(1.0, to);
    painter.fillRect(area, ground);
    if (light) {
        // The glow is centred on the middle of the top edge with a radius of 0.6 of the width,
        // fading from alpha 26 to fully clear.
        QRadialGradient glow(area.width() / 2.0, 0, area.width() * 0.6);
        glow.setColorAt(0.0, QColor(255, 255, 255, 26));
        glow.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillRect(area, glow);
    }
    // Faint lines every third row give the brushed look; for a 175-high area that is rows 0, 3, …
    // 174, which makes 59 lines.
    painter.setPen(QColor(255, 255, 255, 8));
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        painter.drawLine(area.left(), y, area.right(), y);
    }
}

// A recessed well: dark inside, a shadow above and a light rim below.
void DrawWell(QPainter& painter, const QRectF& rect, qreal radius, QColor inside) {
    // Three layers: a dark shadow grown 2 px up and sideways but only 1 px down, then a light rim
    // grown 2 px down and none up, then the inside on top. Only the shadow's top edge and the
    // rim's bottom edge stay visible.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(rect.adjusted(-2, -2, 2, 1), radius + 2, radius + 2);
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawRoundedRect(rect.adjusted(-1, 0, 1, 2), radius + 1, radius + 1);
    painter.setBrush(inside);
    painter.drawRoundedRect(rect, radius, radius);
}

QPixmap DrawTop() {
    QPixmap pixmap =
        Skin::Canvas(QSize(MainWindowSkin::kWidth, MainWindowSkin::kTopHeight), Qt::black);
    pixmap.fill(kSteelDark);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    FillGround(painter, QRect(QPoint(0, 0), Skin::SizeOf(pixmap)), kSteel, kSteelMid, true);

    // Title strip with the product name.
    QLinearGradient strip(0, 8, 0, 46);
    strip.setColorAt(0.0, QColor(58, 66, 82));
    strip.setColorAt(1.0, QColor(30, 34, 44));
    painter.setPen(QPen(QColor(90, 100, 120), 1));
    painter.setBrush(strip);
    // The .5 offsets put the 1-px pen on pixel centres, so the antialiased border stays sharp
    // instead of spreading over two rows.
    painter.drawRoundedRect(QRectF(30.5, 10.5, 700, 34), 12, 12);
    QFont title = Skin::Font(true);
    title.setPointSize(13);
    painter.setFont(title);
    // The title is drawn twice: first in translucent black one pixel right and down as a drop
    // shadow, then in the light colour over it.
    painter.setPen(QColor(0, 0, 0, 120));
    painter.drawText(QRect(57, 13, 300, 30), Qt::AlignVCenter | Qt::AlignLeft,
                     FromCore(NamedString("AppTitle")));
    painter.setPen(QColor(236, 240, 246));
    painter.drawText(QRect(56, 12, 300, 30), Qt::AlignVCenter | Qt::AlignLeft,
                     FromCore(NamedString("AppTitle")));
    painter.setPen(kAccent);
    painter.setFont(Skin::Font(false));
    painter.drawText(QRect(56, 48, 300, 18), Qt::AlignVCenter | Qt::AlignLeft,
                     FromCore(NamedString("AppSubtitle")));

    // The well of the activity bars and the upgrade button's bay.
    DrawWell(painter, QRectF(516, 34, 110, 47), 6, QColor(6, 7, 10));
    // The label sits in the 14-px strip just under the activity well, which ends at y 81 (34 +
    // 47).
    painter.setPen(QColor(140, 150, 168));
    painter.drawText(QRect(516, 82, 110, 14), Qt::AlignCenter, FromCore(NamedString("AppSearch")));
    DrawWell(painter, QRectF(642, 52, 78, 32), 8, QColor(14, 16, 20));

    // The bay of the two view buttons.
    DrawWell(painter, QRectF(280, 114, 322, 63), 14, QColor(14, 16, 21));
    painter.setPen(QPen(QColor(80, 90, 110), 1));
    // The divider at x 441 is the middle of the bay (280 + 322 / 2), splitting it between the two
    // view buttons.
    painter.drawLine(QPointF(441, 126), QPointF(441, 165));
    return pixmap;
}

QPixmap DrawLower(int view) {
    QPixmap pixmap =
        Skin::Canvas(QSize(MainWindowSkin::kWidth, MainWindowSkin::kLowerHeight), Qt::black);
    pixmap.fill(kSteelDark);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Subtracting `top` turns window y into picture y; for example, the shelf at window y 431 is
    // drawn at 256.
    const int top = MainWindowSkin::kTopHeight;
    FillGround(painter, QRect(QPoint(0, 0), Skin::SizeOf(pixmap)), kSteelMid, kSteelDark, false);

    // The page frame.
    QRect page = MainWindowSkin::PageRect().translated(0, -top);
    // The frame is PageRect grown by 3 px on every side, so the page widgets placed in PageRect
    // sit inside the well's dark area.
    DrawWell(painter, QRectF(page).adjusted(-3, -3, 3, 3), 12, QColor(16, 18, 23));

    // The shelf of the source buttons and the statistics panel.
    DrawWell(painter, QRectF(64, 431 - top, 610, 38), 12, QColor(12, 13, 17));
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(kPanel);
    // The panel's top edge (470.5) falls just below the shelf well, which ends at 469 (431 + 38).
    painter.drawRoundedRect(QRectF(64.5, 470.5 - top, 609, 60), 10, 10);

    // Row labels left of each column of figures.
    QFont label = Skin::Font(false);
    painter.setFont(label);
    painter.setPen(QColor(70, 74, 82));
    // Each label is right-aligned in a 106-px box that ends 6 px left of columnX; column 186 gives
    // x 74 to 180. A null key leaves its row empty.
    auto labels = [&](int columnX, const char* k0, const char* k1, const char* k2) {
        const char* keys[3] = {k0, k1, k2};
        const int rows[3] = {474, 493, 512};
        for (int i = 0; i < 3; ++i) {
            if (keys[i] != nullptr) {
                painter.drawText(QRect(columnX - 112, rows[i] - top - 1, 106, 15),
                                 Qt::AlignRight | Qt::AlignVCenter, FromCore(NamedString(keys[i])));
            }
        }
    };
    // Any view other than 1 gets the saves layout, which has no cartridge column and shows a hint
    // text in its place.
    if (view == 1) {
        labels(186, "AppStatCartCheats", "AppStatCartGames", "AppStatCartUsed");
        labels(403, "AppStatPcCheats", "AppStatPcGames", "AppStatPcFree");
        labels(623, "AppStatOnlineCheats", "AppStatOnlineGames", nullptr);
    } else {
        labels(403, "AppStatPcSaves", "AppStatPcGames", "AppStatPcFree");
        labels(623, "AppStatOnlineSaves", "AppStatOnlineGames", nullptr);
        painter.setPen(QColor(120, 124, 132));
        painter.drawText(QRect(74, 474 - top, 190, 50), Qt::AlignCenter | Qt::TextWordWrap,
                         FromCore(NamedString("AppStatSavesHint")));
    }

    // The meter's socket.
    DrawWell(painter, QRectF(694, 456 - top, 40, 82), 6, QColor(6, 7, 10));
    return pixmap;
}

// Returns the skin folder's bitmap for id when one exists; otherwise it returns whatever the draw
// function paints.
QPixmap Picture(int id, QPixmap (*draw)()) {
    QPixmap override = Skin::Bitmap(id);
    return override.isNull() ? draw() : override;
}

}  // namespace

QPixmap MainWindowSkin::Top() {
    // A non-null result is kept for the rest of the process, so a bitmap added to the skin folder
    // later is not picked up.
    static QPixmap cached;
    if (cached.isNull()) {
        cached = Picture(Bmp::MainWindowTop, &DrawTop);
    }
    return cached;
}

QPixmap MainWindowSkin::Lower(int view) {
    static QPixmap cached[2];
    // Only view 2 gets its own slot and the saves bitmap id; every other value shares slot 0 with
    // the codes bitmap id.
    QPixmap& slot = cached[view == 2 ? 1 : 0];
    if (slot.isNull()) {
        QPixmap override = Skin::Bitmap(view == 2 ? Bmp::SavesViewLower : Bmp::CodesViewLower);
        slot = override.isNull() ? DrawLower(view) : override;
    }
    return slot;
}

// In window coordinates the page spans x 36 to 723 and y 184 to 421.
QRect MainWindowSkin::PageRect() {
    return QRect(36, 184, 688, 238);
}

// All plates are 35 px high at y 436, inside the shelf well. Source 0 and source 1 have their own
// plates, and any other value falls to the third, widest one.
QRect MainWindowSkin::SourcePlate(int source) {
    switch (source) {
        case 0:
            return QRect(77, 436, 127, 35);
        case 1:
            return QRect(291, 436, 128, 35);
        default:
            return QRect(504, 436, 156, 35);
    }
}

}  // namespace kx
