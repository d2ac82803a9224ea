/*
 * The dialog owns a tSerialIORun and serves as its host. The run asks for each step through
 * ScheduleStep, which arms a single-shot timer whose timeout calls Step, so every step runs from
 * the event loop. LogChanged rebuilds the text view from the run's log. Hide and Cancel end the
 * test kind through CloseTest, which finishes its modal exec, while the stored kinds are only
 * hidden or stopped. closeEvent and reject keep a running switch-off script from being dismissed.
 */
#include "links/uSerialIOForm.h"

#include "core/uRoutines.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

tSerialIOForm::tSerialIOForm(const tGlobals &globals, const tSerialPortNames &names, tSerialPortFactory factory,
                             const tTickClock &clock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      m_run(*this, globals, clock, names, std::move(factory))
{
    setObjectName("SerialIOForm");
    setWindowTitle("Projektor vezérlés");
    resize(520, 300);
    m_state = new QPlainTextEdit(this);
    m_state->setObjectName("State");
    m_state->setReadOnly(true);
    m_state->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_state->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_state->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_hideBtn = new QPushButton("&Elrejt", this);
    m_hideBtn->setObjectName("HideBtn");
    m_cancelBtn = new QPushButton("&Megszakít", this);
    m_cancelBtn->setObjectName("CancelBtn");
    // With auto-default off, the Enter key presses neither button.
    m_hideBtn->setAutoDefault(false);
    m_cancelBtn->setAutoDefault(false);
    connect(m_hideBtn, &QPushButton::clicked, this, &tSerialIOForm::HideBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &tSerialIOForm::CancelBtnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_hideBtn);
    buttons->addWidget(m_cancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addLayout(buttons);

    // Single-shot: every step schedules the one after it itself.
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { m_run.Step(); });
}

tSerialIOForm::~tSerialIOForm()
{
    // Stopped so that no timeout reaches the run while the dialog is torn down.
    m_stepTimer.stop();
}

void tSerialIOForm::HideBtnClick()
{
    // The test is ended outright rather than left hidden under its modal exec.
    if (m_run.Kind() == tSerialScriptKind::Test) {
        m_run.Stop();
        // Stop leaves the test kind's window alone, so CloseTest hides it and ends the exec.
        CloseTest();
        return;
    }
    hide();
}

void tSerialIOForm::CancelBtnClick()
{
    // For the stored kinds, Stop hides the window itself unless the application is closing down.
    m_run.Stop();
    if (m_run.Kind() == tSerialScriptKind::Test)
        CloseTest();
}

void tSerialIOForm::CloseTest()
{
    hide();
    // Ends the exec that the settings dialog started, with the Rejected result.
    done(QDialog::Rejected);
    if (parentWidget())
        parentWidget()->activateWindow();
}

// The switch-off script cannot be closed away; only "Megszakít" ends it early.
void tSerialIOForm::closeEvent(QCloseEvent *event)
{
    if (m_run.Kind() == tSerialScriptKind::SwitchOff && m_run.Running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape is the hide button's key.
void tSerialIOForm::reject()
{
    // Start disables Hide for switch-off, so Escape does nothing while that script runs.
    if (m_hideBtn->isEnabled())
        HideBtnClick();
}

void tSerialIOForm::ScheduleStep(int ms)
{
    // Starting an active timer restarts it, so the new request replaces the pending step; 0 ms
    // runs it on the next pass of the event loop.
    m_stepTimer.start(ms);
}

void tSerialIOForm::ShowWindow()
{
    const QWidget *over = m_main && m_main->isVisible() ? m_main.data() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    // rect() is in local coordinates. For example, an area centred on (960, 540) and a 520×300
    // dialog whose centre is (259, 149) puts the top-left corner at (701, 391).
    move(area.center() - rect().center());
    show();
    raise();
}

void tSerialIOForm::HideWindow()
{
    hide();
    // The focus is handed back only to a main window that can take it.
    if (m_main && m_main->isVisible() && !m_main->isMinimized())
        m_main->activateWindow();
}

bool tSerialIOForm::AppEnding() const
{
    return QCoreApplication::closingDown();
}

void tSerialIOForm::SetHideEnabled(bool enabled)
{
    m_hideBtn->setEnabled(enabled);
}

void tSerialIOForm::LogChanged()
{
    QStringList lines;
    for (const std::string &line : m_run.Log())
        lines << QStr(line);
    const QString text = lines.join('\n');
    // An unchanged log leaves the view alone, since setPlainText would reset the cursor and the
    // scroll position.
    if (m_state->toPlainText() == text)
        return;
    m_state->setPlainText(text);
    m_state->moveCursor(QTextCursor::End);
    // Scrolled to the bottom so the newest line stays in view.
    m_state->verticalScrollBar()->setValue(m_state->verticalScrollBar()->maximum());
}
