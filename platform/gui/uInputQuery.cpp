/*
 * Builds a modal box with a prompt, a line edit starting at value, and OK and Cancel buttons. OK
 * accepts and Cancel rejects through CreateDialogButtons. It runs through RunDialog, and value is
 * written back only when the result is Accepted.
 */
#include "platform/gui/uInputQuery.h"

#include "platform/gui/uDialogRunner.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool InputQuery(QWidget *owner, const std::string &caption, const std::string &prompt, std::string &value)
{
    QDialog dialog(owner);
    dialog.setObjectName("InputQuery");
    dialog.setWindowTitle(QString::fromStdString(caption));
    auto *label = new QLabel(QString::fromStdString(prompt), &dialog);
    label->setObjectName("PromptLbl");
    auto *edit = new QLineEdit(QString::fromStdString(value), &dialog);
    edit->setObjectName("ValueEd");
    // A mnemonic in the prompt focuses the edit.
    label->setBuddy(edit);
    const tDialogButtons buttons = CreateDialogButtons(dialog, "Még&sem");
    QObject::connect(buttons.OkBtn, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *v = new QVBoxLayout(&dialog);
    v->addWidget(label);
    v->addWidget(edit);
    v->addLayout(buttons.Row);
    dialog.setMinimumWidth(320);
    // The starting text is selected, so typing replaces it.
    edit->selectAll();
    edit->setFocus();
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    // The dialog lives on the stack, so the edit can still be read after it closes.
    value = edit->text().toStdString();
    return true;
}
