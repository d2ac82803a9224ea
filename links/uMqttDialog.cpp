/*
 * Serves as the base for the account dialogs that run one broker operation at a time. RunOperation
 * disables the given inputs, installs Finished as the broker client's OnFinish and starts the
 * mode. Finished removes the handler, enables the inputs again and calls OperationEnded with
 * whether LastError is empty. m_running tells the destructor whether the handler is still
 * installed.
 */
#include "links/uMqttDialog.h"

#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

tMqttDialog::tMqttDialog(tMqttAccounts &accounts, QWidget *parent, const char *name, const char *caption)
    : QDialog(parent), m_accounts(accounts)
{
    setObjectName(name);
    setWindowTitle(QString::fromUtf8(caption));
}

tMqttDialog::~tMqttDialog()
{
    // The handler is cleared only while running, since Finished has already removed it otherwise.
    if (m_running)
        Io().OnFinish = nullptr;
}

tMQTT_IO &tMqttDialog::Io()
{
    return m_accounts.Io();
}

void tMqttDialog::RunOperation(tMqttMode mode, std::vector<QWidget *> inputs)
{
    m_inputs = std::move(inputs);
    for (QWidget *input : m_inputs)
        input->setEnabled(false);
    m_running = true;
    // The handler is set before Start, so an end reported during Start still reaches Finished.
    Io().OnFinish = [this] { Finished(); };
    Io().Start(mode);
}

void tMqttDialog::Finished()
{
    // The handler is removed before OperationEnded runs, so a subclass can start another operation
    // from it without its new handler being cleared.
    Io().OnFinish = nullptr;
    m_running = false;
    for (QWidget *input : m_inputs)
        input->setEnabled(true);
    OperationEnded(Io().LastError().empty());
}

void tMqttDialog::Refuse(QWidget *control, const std::string &text)
{
    control->setFocus();
    ErrorBox(text);
}

QLineEdit *tMqttDialog::AddEdit(QFormLayout &form, const char *name, const char *label, int maxLength, bool masked)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    auto *caption = new QLabel(QString::fromUtf8(label), this);
    caption->setBuddy(edit);
    form.addRow(caption, edit);
    return edit;
}

QCheckBox *tMqttDialog::AddShowPsw(const char *caption, std::vector<QLineEdit *> edits)
{
    auto *check = new QCheckBox(QString::fromUtf8(caption), this);
    check->setObjectName("ShowPswCk");
    // The lambda holds its own copy of the edits list.
    connect(check, &QCheckBox::toggled, this, [edits](bool plain) {
        for (QLineEdit *edit : edits)
            edit->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    return check;
}
