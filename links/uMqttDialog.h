#pragma once
// What the account dialogs share: running one broker operation with the inputs disabled until its end, the
// error box that points at the offending control, and their edit rows.

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class tMQTT_IO;
class tMqttAccounts;
enum class tMqttMode : int32_t;

class tMqttDialog : public QDialog {
    Q_OBJECT
public:
    // A dialog closed while its operation runs takes its result handler off the broker client, so a late
    // result never reaches it.
    ~tMqttDialog() override;

    bool Running() const { return m_running; }

protected:
    tMqttDialog(tMqttAccounts &accounts, QWidget *parent, const char *name, const char *caption);

    tMqttAccounts &Accounts() { return m_accounts; }
    tMQTT_IO &Io();
    // Disables the inputs and starts the operation; OperationEnded runs when the broker client ends it.
    void RunOperation(tMqttMode mode, std::vector<QWidget *> inputs);
    // The result: the inputs are enabled again; the broker client's last error is empty on success.
    virtual void OperationEnded(bool ok) = 0;

    // Focuses the control and shows the text in an error box.
    static void Refuse(QWidget *control, const std::string &text);
    // A labelled edit row, masked for passwords; maxLength 0 is no limit.
    QLineEdit *AddEdit(QFormLayout &form, const char *name, const char *label, int maxLength, bool masked);
    // A check box that shows the password edits in plain text while checked.
    QCheckBox *AddShowPsw(const char *caption, std::vector<QLineEdit *> edits);

private:
    void Finished();

    tMqttAccounts &m_accounts;
    std::vector<QWidget *> m_inputs;
    bool m_running = false;
};
