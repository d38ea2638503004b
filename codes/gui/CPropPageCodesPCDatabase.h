#pragma once
// The PC database source of the codes view: the games and cheats of PcCodeDatabase, with the
// cartridge page's list handling. Edits made here stay in memory; the database file is written
// only by the codes view's commands.

#include <QWidget>

#include "codes/gui/CodesListPair.h"

namespace kx {

class CPropPageCodesPCDatabase : public QWidget {
    Q_OBJECT
  public:
    explicit CPropPageCodesPCDatabase(QWidget* parent);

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
