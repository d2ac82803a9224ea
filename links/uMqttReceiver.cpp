/*
 * Lets the user pick the sender to receive from. Typing in the edit lists each account with
 * HasRole whose folded name contains the folded key, or starts with it when the key is a single
 * character. An exact match is selected and enables the button. The button writes the chosen name
 * into the broker client, with an empty password and channel "1", and accepts. Pressing Down in
 * the edit moves focus to the list.
 */
#include "links/uMqttReceiver.h"

#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"
#include "platform/gui/uDialogRunner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Trimmed, accents removed, upper case: how a typed key and a name are compared.
std::string Folded(const std::string &text)
{
    return FoldAccents(Trim(text), true);
}

} // namespace

bool tMqttReceiver::Execute(tMqttAccounts &accounts, QWidget *parent)
{
    tMqttReceiver dialog(accounts, parent);
    return RunDialog(dialog) == QDialog::Accepted;
}

tMqttReceiver::tMqttReceiver(tMqttAccounts &accounts, QWidget *parent)
    : QDialog(parent), m_accounts(accounts), m_senderEd(new QLineEdit(this)), m_senderLst(new QListWidget(this))
{
    setObjectName("tMqttReceiver");
    setWindowTitle(QString::fromUtf8("Küldő megkeresése"));
    m_senderEd->setObjectName("SenderEd");
    m_senderLst->setObjectName("SenderLst");
    auto *label = new QLabel(QString::fromUtf8("Küldő:"), this);
    label->setBuddy(m_senderEd);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Mégsem");
    m_okBtn = buttons.OkBtn;
    m_okBtn->setText(QString::fromUtf8("&Fogadás"));
    m_okBtn->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_senderEd, 1);
    layout->addLayout(row);
    layout->addWidget(m_senderLst, 1);
    layout->addLayout(buttons.Row);

    connect(m_senderEd, &QLineEdit::textChanged, this, &tMqttReceiver::SenderEdChange);
    connect(m_senderLst, &QListWidget::itemSelectionChanged, this, &tMqttReceiver::SenderLstClick);
    connect(m_okBtn, &QPushButton::clicked, this, &tMqttReceiver::OkBtnClick);
    m_senderEd->installEventFilter(this);

    // Receiving already: the sender received from is shown, with the list.
    const tMQTT_IO &io = m_accounts.Io();
    // A user name with no password is how OkBtnClick leaves a receiver. Setting the text emits
    // textChanged, which is already connected, so SenderEdChange fills the list at once.
    if (!io.UserName.empty() && io.Password.empty())
        m_senderEd->setText(QStr(io.UserName));
}

void tMqttReceiver::SenderEdChange()
{
    // These are cleared first so that a stale selection cannot leave the button enabled for a name
    // that is no longer listed.
    m_okBtn->setEnabled(false);
    m_senderLst->clear();
    const std::string key = Folded(StdStr(m_senderEd->text()));
    if (key.empty())
        return;
    for (const tMqttUserRec &user : m_accounts.Users()) {
        if (!user.HasRole)
            continue;
        const std::string name = Folded(user.UserName);
        // For example, the key "A" lists only names that begin with A, while "AN" also lists
        // "SZENT.ANNA", since it is found inside the name.
        const bool match = key.size() == 1 ? name.starts_with(key) : name.find(key) != std::string::npos;
        if (!match)
            continue;
        m_senderLst->addItem(QStr(user.UserName));
        // An exact match is selected; when several are equal after folding, the last one listed
        // ends up selected.
        if (name == key) {
            m_senderLst->setCurrentRow(m_senderLst->count() - 1);
            m_okBtn->setEnabled(true);
        }
    }
}

bool tMqttReceiver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_senderEd && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Down press is taken, and it is consumed so the edit does not handle it as
        // well.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            m_senderLst->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void tMqttReceiver::SenderLstClick()
{
    // Any selection enables the button, whether or not it matches the typed text exactly.
    m_okBtn->setEnabled(!m_senderLst->selectedItems().isEmpty());
}

void tMqttReceiver::OkBtnClick()
{
    const QList<QListWidgetItem *> selected = m_senderLst->selectedItems();
    if (selected.isEmpty())
        return;
    tMQTT_IO &io = m_accounts.Io();
    // Only the first selected item counts.
    io.UserName = StdStr(selected.first()->text());
    io.Password.clear();
    io.Channel = std::string(1, '1');
    accept();
}
