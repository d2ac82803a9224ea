#pragma once
// The hardware pages of the settings dialog: the button interface and its port ("Távvezérlő és billentyű"),
// what each button does and each signal shows ("Gombok és jelek"), and the projector's serial control with its
// scripts and their test ("Projektor vezérlés").

#include "platform/uSerialPort.h"
#include "setup/uSetupForm.h"

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;
class QTabWidget;
class tChangeList;

class tSetupPgPort : public tSetupPage {
    Q_OBJECT
public:
    // lptAvailable: whether the parallel ports can be reached (a ppdev device opens, unless a test brings its own
    // answer).
    explicit tSetupPgPort(std::function<bool()> lptAvailable = {}, QWidget *parent = nullptr);
    // Which device each port number names: the program's own mapping (the page has one of its own until then).
    void UsePortNames(const tSerialPortNames &names) { m_names = &names; }

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // Refills the port list for the chosen type, keeping the chosen port when the new list has it.
    void FillPortList();
    void PortTypeClick();
    int PortType() const;

private:
    QButtonGroup *m_portType;
    tChangeList *m_portLst, *m_portRep, *m_portRep1;
    QWidget *m_lptErrPanel;
    std::function<bool()> m_lptAvailable;
    tSerialPortNames m_ownNames;
    const tSerialPortNames *m_names = &m_ownNames;
};

class tSetupPgSign : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgSign(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // The serial port's modem-status lines give four inputs: buttons 5..8 only for the other interfaces.
    void EnableUpperButtons(bool on);
    void FollowControls() override;

private:
    std::array<tChangeList *, 8> m_portBtn{};
    std::array<tChangeList *, 2> m_portSign{};
    QCheckBox *m_pressingCk;
};

class tSetupPgSer : public tSetupPage {
    Q_OBJECT
public:
    // names: which device a port number opens; the test of the scripts opens its port through factory.
    explicit tSetupPgSer(const tGlobals &globals, const tSerialPortNames *names = nullptr,
                         tSerialPortFactory factory = CreateSerialPort, QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;
    void UsePortNames(const tSerialPortNames &names) { m_names = &names; }

    // Sends the script of the shown tab with the port, speed and control lines chosen on the page.
    void SerTestBtnClick();

private:
    QPlainTextEdit *Memo(int tab) const;

    const tGlobals &m_globals;
    tSerialPortNames m_ownNames;
    const tSerialPortNames *m_names;
    tSerialPortFactory m_factory;
    tChangeList *m_serPortLst, *m_serBaudLst;
    QTabWidget *m_serPages;
    QPlainTextEdit *m_serOnEd, *m_serOffEd, *m_serBlankEd, *m_serProjEd;
    QCheckBox *m_serialAskOnCk, *m_serialAskOffCk, *m_serialFlowCk;
};
