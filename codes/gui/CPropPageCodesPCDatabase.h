#pragma once
// The PC database source of the codes view: the games and cheats of PcCodeDatabase, with the
// cartridge page's list handling. Edits made here stay in memory; the database file is written
// only by the codes view's commands.

#include <QPoint>
#include <QWidget>

#include "codes/gui/CodesListPair.h"

namespace kx {

class CPropPageCodesPCDatabase : public QWidget {
    Q_OBJECT
  public:
    CPropPageCodesPCDatabase(QWidget* parent, QPoint pageOrigin);

    void SetPageOrigin(QPoint pageOrigin);
    // The page is being shown: fill the lists from the database.
    void Activate();
    void Refresh();
    void RefillCheats();

    CodesListPair& Lists() { return lists_; }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnListCommand(int controlId, int code);

    CodesListPair lists_;
};

}  // namespace kx
