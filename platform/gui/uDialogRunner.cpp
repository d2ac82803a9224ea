#include "platform/gui/uDialogRunner.h"

#include "platform/gui/uFileDialogModel.h"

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
    return g_runner ? g_runner(dialog) : dialog.exec();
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
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
