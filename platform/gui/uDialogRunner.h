#pragma once
// Running a dialog modally, and the OK and Cancel buttons every dialog has. The program runs the dialog's own
// modal loop; tests install a runner that drives the shown dialog and closes it, so no test waits in a modal loop.

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

// Shows the dialog, lets the operator (or a test) work in it and gives its result: QDialog::Accepted or Rejected.
using tDialogRunner = std::function<int(QDialog &)>;

// Runs the dialog through the runner in force; without one installed, through QDialog::exec.
int RunDialog(QDialog &dialog);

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
