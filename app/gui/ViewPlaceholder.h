#pragma once
// Stands in for a view's page (the codes page, the saves page) until the page itself is hosted:
// it keeps the source index the main window switches, answers the calls the main window makes
// on a page, and shows which source is selected.

#include <QString>
#include <QWidget>

namespace kx {

class ViewPlaceholder : public QWidget {
    Q_OBJECT
  public:
    // view 1 codes, 2 saves; the source starts on the PC database (1).
    ViewPlaceholder(int view, QWidget* parent = nullptr);

    void ShowSource(int source);
    int Source() const { return source_; }
    void UpdateButtonHover() {}
    void Refresh() { update(); }
    int Refreshes() const { return refreshes_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int view_;
    int source_ = 1;
    int refreshes_ = 0;
};

}  // namespace kx
