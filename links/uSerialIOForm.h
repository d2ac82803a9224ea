#pragma once
// The window "Projektor vezérlés" that runs the projector-control scripts (switch on, switch off, projecting,
// blanked, and the settings dialog's test) and shows their log; tSerialIORun decides what happens.

#include "links/uSerialIOFormLogic.h"
#include "platform/uTickClock.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;

// The main window keeps one for the whole run. The settings dialog's test makes its own with the dialog as parent:
// SetPort, Start(tSerialScriptKind::Test, lines), exec(); Hide or Cancel ends it.
class tSerialIOForm : public QDialog, private tSerialIOHost {
    Q_OBJECT
public:
    tSerialIOForm(const tGlobals &globals, const tSerialPortNames &names,
                  tSerialPortFactory factory = CreateSerialPort, const tTickClock &clock = SteadyTickClock(),
                  QWidget *parent = nullptr);
    ~tSerialIOForm() override;

    // The window it stands over and gives the focus back to.
    void SetMainWindow(QWidget *main) { m_main = main; }
    // The test kind's port, speed index and control lines (the stored kinds read the settings).
    void SetPort(int port, int speedIndex, bool controlLines) { m_run.SetPort(port, speedIndex, controlLines); }
    void Start(tSerialScriptKind kind, const tTxtLines &lines = {}) { m_run.Start(kind, lines); }
    void Stop() { m_run.Stop(); }
    bool Running() const { return m_run.Running(); }
    tSerialIORun &Run() { return m_run; }
    // Which device each port number names.
    const tSerialPortNames &PortNames() const { return m_run.PortNames(); }

    void HideBtnClick();
    void CancelBtnClick();

signals:
    void Stopped();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void ScheduleStep(int ms) override;
    void CancelStep() override { m_stepTimer.stop(); }
    bool IsShown() const override { return isVisible(); }
    void ShowWindow() override;
    void HideWindow() override;
    bool AppEnding() const override;
    void SetHideEnabled(bool enabled) override;
    void LogChanged() override;
    void RunStopped() override { emit Stopped(); }
    // The test window ends its modal run.
    void CloseTest();

    tSerialIORun m_run;
    QPlainTextEdit *m_state = nullptr;
    QPushButton *m_hideBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QTimer m_stepTimer;
    QPointer<QWidget> m_main;
};
