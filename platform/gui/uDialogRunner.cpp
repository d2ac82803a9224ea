/*
 * A file-scope runner stands in for QDialog::exec while a tDialogRunnerScope has one installed.
 * RunDialog chooses between the two and wraps the run in a tKeyboardReturn, so the opener gets the
 * keyboard back afterwards. Scopes nest, because each one keeps the runner it replaced.
 * CreateDialogButtons and ChooseDirectory build on RunDialog.
 */
#include "platform/gui/uDialogRunner.h"

#include "platform/gui/uFileDialogModel.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <utility>

namespace {

tDialogRunner g_runner; // empty: QDialog::exec

} // namespace

int RunDialog(QDialog &dialog)
{
    // Made before the run and destroyed after it returns, which is when the focus goes back.
    const tKeyboardReturn keyboard(dialog);
    return g_runner ? g_runner(dialog) : dialog.exec();
}

bool KeyboardInNoWindow()
{
    // A closed dialog stays the active window until the window system says where the keyboard went.
    const QWidget *active = QApplication::activeWindow();
    // No active window, or a hidden one, both count as no window.
    return !active || !active->isVisible();
}

bool KeyboardNowhere()
{
    return KeyboardInNoWindow() && !QApplication::activeModalWidget();
}

tKeyboardReturn::tKeyboardReturn(const QWidget &dialog)
{
    // Nothing is remembered when the active window is the dialog's own window.
    if (QWidget *active = QApplication::activeWindow(); active != dialog.window())
        m_opener = active;
}

tKeyboardReturn::~tKeyboardReturn()
{
    // QPointer goes null if the opener was deleted meanwhile.
    if (m_opener && m_opener->isVisible() && !m_opener->isMinimized() && KeyboardInNoWindow())
        m_opener->activateWindow();
}

tDialogRunnerScope::tDialogRunnerScope(tDialogRunner runner)
    : m_previous(std::exchange(g_runner, std::move(runner)))
{
}

tDialogRunnerScope::~tDialogRunnerScope()
{
    g_runner = std::move(m_previous);
}

tDialogButtons CreateDialogButtons(QDialog &dialog, const QString &cancelCaption)
{
    tDialogButtons buttons{new QHBoxLayout, new QPushButton("&OK", &dialog), new QPushButton(cancelCaption, &dialog)};
    buttons.OkBtn->setObjectName("OkBtn");
    // As the default button, OK takes the Enter key.
    buttons.OkBtn->setDefault(true);
    buttons.CancelBtn->setObjectName("CancelBtn");
    QObject::connect(buttons.CancelBtn, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons.Row->addStretch(1);
    buttons.Row->addWidget(buttons.OkBtn);
    buttons.Row->addWidget(buttons.CancelBtn);
    return buttons;
}

QString ChooseDirectory(QWidget *owner, const QString &caption, const QString &start)
{
    QFileDialog dialog(owner, caption, start);
    dialog.setObjectName("DirDlg");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    LocaliseFileDialog(dialog);
    // An accepted dialog with nothing selected returns empty, as a cancel does.
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
