// The GUI tests run inside one QApplication, offscreen unless a platform is chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/gui/Skin.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Tests see the skin as drawn, whatever folder the machine has.
    kx::Skin::SetOverrideFolder(QString());
    return RUN_ALL_TESTS();
}
