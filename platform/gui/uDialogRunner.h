#pragma once
// Running a dialog modally, and the OK and Cancel buttons every dialog has. The program runs the dialog's own
// modal loop; tests install a runner that drives the shown dialog and closes it, so no test waits in a modal loop.
// After a dialog the window that opened it has the keyboard again.

#include <QPointer>
#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

// Shows the dialog, lets the operator (or a test) work in it and gives its result: QDialog::Accepted or Rejected.
using tDialogRunner = std::function<int(QDialog &)>;

// Runs the dialog through the runner in force; without one installed, through QDialog::exec. The window that had
// the keyboard when it opened takes it back when it closes (tKeyboardReturn).
int RunDialog(QDialog &dialog);

// No shown window of the program has the keyboard.
bool KeyboardInNoWindow();
// Nor does a dialog wait for it: a window that takes the keyboard now takes it from nobody.
bool KeyboardNowhere();

// Made before a dialog runs, it remembers the window that has the keyboard; when it ends (the dialog has closed)
// that window takes the keyboard back, unless another window of the program holds it by then. Without a window
// manager nobody else does: X gives a closed dialog's keyboard to the bare screen, and keys then reach only a
// window that happens to lie under the pointer.
class tKeyboardReturn {
public:
    explicit tKeyboardReturn(const QWidget &dialog);
    ~tKeyboardReturn();
    tKeyboardReturn(const tKeyboardReturn &) = delete;
    tKeyboardReturn &operator=(const tKeyboardReturn &) = delete;

private:
    QPointer<QWidget> m_opener;
};

// Installs a runner for the lifetime of the scope and puts the previous one back after it.
class tDialogRunnerScope {
public:
    explicit tDialogRunnerScope(tDialogRunner runner);
    ~tDialogRunnerScope();
    tDialogRunnerScope(const tDialogRunnerScope &) = delete;
    tDialogRunnerScope &operator=(const tDialogRunnerScope &) = delete;

private:
    tDialogRunner m_previous;
};

// The right-aligned row of "OkBtn" ("&OK", the default button) and "CancelBtn" (cancelCaption, which rejects the
// dialog); the caller connects OK.
struct tDialogButtons {
    QHBoxLayout *Row;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
};
tDialogButtons CreateDialogButtons(QDialog &dialog, const QString &cancelCaption);

// The platform's directory chooser, run through RunDialog: the chosen folder, empty when cancelled.
QString ChooseDirectory(QWidget *owner, const QString &caption, const QString &start);
