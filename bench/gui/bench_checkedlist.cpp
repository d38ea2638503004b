// Filling a list of 10,000 items with redraw off, switching it on and painting once: CCheckedList
// beside a QListWidget of 10,000 checkable items, in the same run.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/gui/CCheckedList.h"

namespace {

// Both lists get the same count, and the printed labels show it.
const int kItems = 10000;

// The names are built once, before any timing, so string building is not part of either figure.
// Item 7 is named "Game number 7 (E)".
std::vector<std::string> Names() {
    std::vector<std::string> names;
    names.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        names.push_back("Game number " + std::to_string(i) + " (E)");
    }
    return names;
}

// The timed span covers constructing the list, filling it with redraw off, switching redraw back
// on and rendering once into an offscreen pixmap. The clock is read before the delete, so
// destruction is not counted.
double TimeCheckedList(const std::vector<std::string>& names, QWidget& parent) {
    QElapsedTimer clock;
    clock.start();
    auto* list = new kx::CCheckedList(&parent, QRect(0, 0, 240, 420), 104, true);
    list->SetRedraw(false);
    list->ResetContent();
    for (size_t i = 0; i < names.size(); ++i) {
        list->AddString(names[i]);
        // The states cycle 0, 1, 2 down the list, so item 4 gets 1 and item 5 gets 2. The baseline
        // below maps the same cycle onto Qt check states, so both lists paint the same mix.
        list->SetCheck(static_cast<int>(i), static_cast<int>(i % 3));
    }
    list->SetRedraw(true);
    QPixmap target(list->size());
    list->render(&target);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    delete list;
    return ms;
}

// This is the baseline, built the same way with the Qt counterparts: geometry as a separate call
// and setUpdatesEnabled in place of SetRedraw. It is timed over the same span as TimeCheckedList.
double TimeListWidget(const std::vector<std::string>& names, QWidget& parent) {
    QElapsedTimer clock;
    clock.start();
    auto* list = new QListWidget(&parent);
    list->setGeometry(0, 0, 240, 420);
    list->setUpdatesEnabled(false);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(names[i]), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // i % 3 gives 0 for Unchecked, 1 for Checked and 2 for PartiallyChecked, the same numbers
        // the other list receives through SetCheck.
        item->setCheckState(i % 3 == 0 ? Qt::Unchecked
                                       : (i % 3 == 1 ? Qt::Checked : Qt::PartiallyChecked));
    }
    list->setCurrentRow(0);
    list->setUpdatesEnabled(true);
    QPixmap target(list->size());
    list->render(&target);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    delete list;
    return ms;
}

// The vector is taken by value, so sorting leaves the caller's order alone. With 7 values it
// returns index 3, the fourth smallest. The vector must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // An overwrite flag of 0 keeps any platform the caller already set. Otherwise the offscreen
    // platform lets the benchmark run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Both lists are created as children of this one shown window. Each round therefore builds
    // under the same visible parent.
    QWidget parent;
    parent.resize(260, 440);
    parent.show();
    const std::vector<std::string> names = Names();
    std::vector<double> ours;
    std::vector<double> baseline;
    // The two lists alternate within each round, so a slowdown of the machine falls on both series
    // alike.
    for (int round = 0; round < 7; ++round) {
        ours.push_back(TimeCheckedList(names, parent));
        baseline.push_back(TimeListWidget(names, parent));
    }
    const double a = Median(ours);
    const double b = Median(baseline);
    std::printf("CCheckedList fill %d + paint: %.2f ms (median of 7)\n", kItems, a);
    std::printf("QListWidget  fill %d + paint: %.2f ms (median of 7)\n", kItems, b);
    // A ratio at or below 1.0 means CCheckedList took no longer than QListWidget.
    std::printf("RATIO checkedlist_fill_paint %.3f (goal <= 1.0)\n", a / b);
    return 0;
}
