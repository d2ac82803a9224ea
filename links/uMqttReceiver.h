#pragma once
// Choosing the sender whose projection this PC receives over the internet, from the fetched account list.

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;
class tMqttAccounts;

class tMqttReceiver : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog; true when a sender was chosen: the broker client's user name is then the sender, its
    // password empty and its channel "1", ready to receive.
    static bool Execute(tMqttAccounts &accounts, QWidget *parent);

    tMqttReceiver(tMqttAccounts &accounts, QWidget *parent);
    void SenderEdChange();
    void SenderLstClick();
    void OkBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tMqttAccounts &m_accounts;
    QLineEdit *m_senderEd;
    QListWidget *m_senderLst;
    QPushButton *m_okBtn;
};
