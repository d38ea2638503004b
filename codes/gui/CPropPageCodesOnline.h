#pragma once
// The online source of the codes view: a search field with its button, and the games and cheats
// the last search found. The main window copies the search's results into this page's library
// and calls Fill(); the user ticks cheats for "Download Checked" and may look at one read-only.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "codes/CodeLibrary.h"
#include "codes/gui/CodesListPair.h"

class QLineEdit;

namespace kx {

class CheatAdder;
class CSkinButton;
class MessageTarget;
class SearchStatusLine;

class CPropPageCodesOnline : public QWidget {
    Q_OBJECT
  public:
    explicit CPropPageCodesOnline(QWidget* parent);
    ~CPropPageCodesOnline() override;

    // The window the search reports to (0x8100, 0x8101): the main window.
    void SetSearchTarget(MessageTarget* target) { searchTarget_ = target; }

    // Shown: the kept search text goes back into the field and the lists are filled.
    void Activate();
    // Hidden: the field's text is kept.
    void Deactivate();

    // Both lists from the results.
    void Fill();
    // The results replaced by these (merged by game, duplicates skipped, all unticked). With a
    // generation (see SearchRequest::codesGeneration) equal to that of the last call, the
    // results have only grown since: just the new cheats are added, and ticks already made stay.
    void SetResults(const CodeLibrary& results, uint64_t generation = 0);
    // What a running search added to its results after what this page took last (addedTo:
    // SearchRequest::codesAddedTo; another generation takes them from the start, the page's own
    // cheats forgotten). The new cheats come in unticked; when the lists show the results, rows
    // are only appended to them, and their order is left as it is until the next Fill().
    void TakeResults(const CodeLibrary& results, const std::vector<uint32_t>& addedTo,
                     uint64_t generation, bool shown);
    // The Search button: starts a codes search with the field's text, or hands the text to the
    // search that runs.
    void Search();
    // The search ended (failed: it could not reach or read the database), or was taken over by
    // a saves search; the status line says so.
    void SearchEnded(bool failed);
    void SearchDropped();

    CodeLibrary& Results() { return results_; }
    CodesListPair& Lists() { return lists_; }
    QLineEdit* SearchField() const { return field_; }
    CSkinButton* SearchButton() const { return button_; }
    const QString& KeptSearchText() const { return keptText_; }
    SearchStatusLine* Status() const { return status_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnListCommand(int controlId, int code);

    CodeLibrary results_;
    // What the last SetResults copied: the generation, how many cheats of each game of the
    // search's results, and how many cheats results_ held after it.
    uint64_t copiedGeneration_ = 0;
    std::vector<size_t> copiedCheats_;
    size_t copiedTotal_ = 0;
    // What the last TakeResults took: the generation, how many entries of its list, and how
    // many cheats of each of the search's games. The adder keeps adding to results_ until the
    // library is sorted (Fill), which its index would not see.
    uint64_t takenGeneration_ = 0;
    size_t taken_ = 0;
    std::vector<size_t> takenOfGame_;
    std::unique_ptr<CheatAdder> adder_;
    CodesListPair lists_;
    QLineEdit* field_;
    CSkinButton* button_;
    QString keptText_;
    SearchStatusLine* status_;
    MessageTarget* searchTarget_ = nullptr;
};

}  // namespace kx
