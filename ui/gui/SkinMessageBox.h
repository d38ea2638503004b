#pragma once
// The program's one message box: a dark, round-cornered frameless dialog with a bitmap frame, a
// picture at the left, the text in white and one or two bitmap buttons. Only the button part of
// the type (its low four bits) counts.

#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <string>

namespace kx {

class CSkinButton;
class FramelessDrag;
class ReadoutLabel;

class SkinMessageBox : public QDialog {
    Q_OBJECT
  public:
    // The text is Windows-1252 bytes.
    SkinMessageBox(const std::string& text, unsigned type, QWidget* parent = nullptr);

    // Runs the box modally and returns its button result (IDOK, IDCANCEL, IDYES, ...).
    static int Show(const std::string& text, unsigned type, QWidget* parent = nullptr);
    // Routes every ShowMessage of the process here. Callable from any thread: a worker's call
    // waits until the box on the GUI thread has been answered.
    static void InstallHook();

    // The result that button 1 or 2 gives for this type.
    int ButtonResult(int button) const;
    const QStringList& Lines() const { return lines_; }
    // The lines as drawn: each of Lines() wrapped at the box's text width.
    const QStringList& ShownLines() const { return shownLines_; }
    CSkinButton* Button(int button) const { return button == 1 ? button1_ : button2_; }
    QRect DragArea() const { return dragArea_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Layout();
    void Render();

    unsigned kind_;
    bool secondIsDefault_;  // MB_DEFBUTTON2: Enter gives button 2's result
    QStringList lines_;
    QStringList shownLines_;
    CSkinButton* button1_;
    CSkinButton* button2_;
    bool twoButtons_ = false;
    QSize corner_;
    QRect dragArea_;
    FramelessDrag* drag_;
    ReadoutLabel* text_;
    QPixmap offscreen_;
};

}  // namespace kx
