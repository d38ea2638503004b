// The program's entry point: the installer stand-in (--install) or the program itself.

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Settings.h"

int main(int argc, char** argv) {
    QString screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--install") == 0) {
            std::string error;
            std::string dir = i + 1 < argc ? argv[i + 1] : "";
            if (!kx::InstallSettings(dir, &error)) {
                std::fprintf(stderr, "kobaltrix: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = QString::fromLocal8Bit(argv[++i]);
        }
    }
    QApplication app(argc, argv);
    kx::StartPage = kx::ReadSettings();
    QLabel window("Kobaltrix for GBA");
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(760, 540);
    window.show();
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&] {
            window.grab().save(screenshot);
            app.quit();
        });
    }
    return app.exec();
}
