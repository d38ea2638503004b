// The skin: every id is drawn, states differ, and a PNG in the override folder wins.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/Skin.h"

namespace kx {
namespace {

TEST(SkinTest, EveryKnownIdIsDrawn) {
    for (int id : Skin::KnownIds()) {
        EXPECT_FALSE(Skin::Bitmap(id).isNull()) << id;
    }
    // An id outside KnownIds, such as 99999, gives a null pixmap rather than a drawn one.
    EXPECT_TRUE(Skin::Bitmap(99999).isNull());
}

TEST(SkinTest, SizesFitTheLayout) {
    struct Case {
        int id;
        QSize size;
    };
    const Case cases[] = {{218, {19, 19}},   {221, {40, 19}},   {142, {68, 22}},  {237, {118, 47}},
                          {230, {127, 35}},  {236, {128, 35}},  {227, {156, 35}}, {359, {95, 22}},
                          {319, {32, 74}},   {348, {50, 50}},   {401, {75, 75}},  {417, {195, 190}},
                          {265, {470, 190}}, {314, {470, 190}}, {266, {353, 78}}, {308, {335, 92}},
                          {251, {14, 14}}};
    // Width and height are compared exactly, id by id, and a failure prints the id.
    for (const Case& c : cases) {
        EXPECT_EQ(Skin::Bitmap(c.id).size(), c.size) << c.id;
    }
}

TEST(SkinTest, HoverAndPressedDifferFromNormal) {
    const int triples[][3] = {{218, 217, 216}, {142, 141, 140}, {190, 189, 188}, {230, 229, 228}};
    // All three pairs of each triple are compared, so the three images must all differ, not just
    // each one from the first.
    for (const auto& t : triples) {
        const QImage normal = Skin::Bitmap(t[0]).toImage();
        EXPECT_NE(normal, Skin::Bitmap(t[1]).toImage()) << t[0];
        EXPECT_NE(normal, Skin::Bitmap(t[2]).toImage()) << t[0];
        EXPECT_NE(Skin::Bitmap(t[1]).toImage(), Skin::Bitmap(t[2]).toImage()) << t[0];
    }
}

TEST(SkinTest, AnimationFramesMove) {
    // Images are compared pixel by pixel, so two frames of equal size still count as different if
    // any pixel differs.
    EXPECT_NE(Skin::Bitmap(266).toImage(), Skin::Bitmap(267).toImage());
    EXPECT_NE(Skin::Bitmap(308).toImage(), Skin::Bitmap(301).toImage());
    EXPECT_NE(Skin::Bitmap(401).toImage(), Skin::Bitmap(402).toImage());
}

TEST(SkinTest, APngInTheOverrideFolderReplacesTheDrawnPicture) {
    test::TempDir dir;
    // The 7x5 override differs in size and colour from the drawn 40x19 picture, so both checks
    // pass only if the file was loaded.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    ASSERT_TRUE(image.save(QString::fromStdString(dir.File("221.png")), "PNG"));
    Skin::SetOverrideFolder(QString::fromStdString(dir.Path()));
    EXPECT_EQ(Skin::Bitmap(221).size(), QSize(7, 5));
    EXPECT_EQ(Skin::Bitmap(221).toImage().pixelColor(0, 0), QColor(1, 2, 3));
    EXPECT_EQ(Skin::Bitmap(218).size(), QSize(19, 19));  // no file: drawn
    // Clearing the folder with an empty string brings back the drawn picture and leaves nothing
    // set for later tests.
    Skin::SetOverrideFolder(QString());
    EXPECT_EQ(Skin::Bitmap(221).size(), QSize(40, 19));
}

TEST(SkinTest, ContactSheetOfEveryBitmap) {
    // One picture of the whole skin for a person to look at.
    const int columns = 8;
    const int cell = 200;
    const auto& ids = Skin::KnownIds();
    // Rows use ceiling division. For example, 70 ids over 8 columns give (70 + 7) / 8 = 9 rows,
    // each 110 pixels high.
    const int rows = static_cast<int>((ids.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * 110, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    QPainter p(&sheet);
    for (size_t i = 0; i < ids.size(); ++i) {
        const int x = static_cast<int>(i % columns) * cell;
        const int y = static_cast<int>(i / columns) * 110;
        QPixmap picture = Skin::Bitmap(ids[i]);
        // Pictures larger than 192x90 are cropped from their top-left corner, not scaled. The
        // picture starts at y+16, below the label drawn at y+12.
        p.drawPixmap(
            QRect(x + 4, y + 16, std::min(picture.width(), cell - 8),
                  std::min(picture.height(), 90)),
            picture,
            QRect(0, 0, std::min(picture.width(), cell - 8), std::min(picture.height(), 90)));
        p.setPen(Qt::white);
        p.drawText(x + 4, y + 12, QString::number(ids[i]));
    }
    p.end();
    // mkpath creates the screenshots folder in the build tree if it is missing, so save can write
    // there.
    QDir().mkpath(QString(KX_BINARY_DIR) + "/screenshots");
    EXPECT_TRUE(sheet.save(QString(KX_BINARY_DIR) + "/screenshots/skin_contact_sheet.png"));
}

}  // namespace
}  // namespace kx
