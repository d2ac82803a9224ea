/*
 * Builds the three hardware pages of the settings dialog: the button interface's port type, port
 * and repeat times; the action of each button and what each signal shows; and the projector's
 * serial port with its four scripts and their test. Each page fills its controls from tGlobals in
 * LoadSettings and writes them back in StoreSettings. Lists are written only when tChangeList
 * reports Changed, so an untouched list leaves its stored setting as it was. The port and button
 * pages find each other as sibling pages named "PgSign" and "PgPort", so that choosing COM
 * disables buttons 5..8.
 */
#include "setup/uSetupFormHardware.h"

#include "core/uCommBtnCodes.h"
#include "core/uGlobals.h"
#include "links/uLptPorts.h"
#include "links/uSerialIO.h"
#include "links/uSerialIOForm.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uPortIO.h"
#include "setup/uSetupFormTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These match the radio-button ids given in the tSetupPgPort constructor (0 is "nincs"), so
// PortType() can be compared with them directly.
constexpr int kPortTypeCom = 1;
constexpr int kPortTypeLpt = 2;
constexpr int kPortTypePicPlc = 3;

// "(semmi)" and the serial ports by number, each with the device it names now.
std::vector<std::string> SerialPortCaptions(const tSerialPortNames &names)
{
    // Index 0 stands for no port, and the chosen list index is what StoreSettings writes as the
    // port number.
    std::vector<std::string> captions{"(semmi)"};
    for (const tSerialPortEntry &entry : SerialPortList(names))
        captions.push_back(entry.Caption);
    return captions;
}

// Repeat times in tenths of a second: "(nincs)", "0.1 s" .. "0.9 s", "1 sec".
std::vector<std::string> RepeatCaptions()
{
    // Eleven entries, so index i reads as i tenths: index 5 shows "0.5 s" and index 10 shows "1
    // sec"; the index is what is stored.
    std::vector<std::string> captions{"(nincs)"};
    for (int i = 1; i <= 9; ++i)
        captions.push_back("0." + std::to_string(i) + " s");
    captions.push_back("1 sec");
    return captions;
}

// Calls name(0) .. name(count-1) in order, so list index i is the code i; a count of 0 or less
// gives an empty list.
template <class F> std::vector<std::string> Names(int count, F name)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(name(i));
    return names;
}

// Writes the list's index through set only when the operator changed the list.
void StoreIfChanged(const tChangeList *list, const std::function<void(int)> &set)
{
    if (list->Changed())
        set(list->currentIndex());
}

// Turns the CR LF line ends from ToMemo into LF for the editor; ScriptText turns them back on
// store.
QString MemoText(const tTxtLines &lines)
{
    return QStr(lines.ToMemo()).replace("\r\n", "\n");
}

// The memo's lines as the script lists keep them (lines end in CR).
std::string ScriptText(const QPlainTextEdit *memo)
{
    return StdStr(memo->toPlainText().replace('\n', '\r'));
}

} // namespace

// ---- tSetupPgPort

tSetupPgPort::tSetupPgPort(std::function<bool()> lptAvailable, QWidget *parent)
    : tSetupPage(parent), m_lptAvailable(lptAvailable ? std::move(lptAvailable) : ParallelPortsPresent)
{
    auto *top = new QVBoxLayout(this);
    auto *typeGrp = new QGroupBox("Típus", this);
    typeGrp->setObjectName("PortType");
    auto *typeRow = new QHBoxLayout(typeGrp);
    // The button ids 0..3 are the port type numbers, so checkedId() is the type to store, or -1
    // when no button is checked.
    m_portType = new QButtonGroup(this);
    const char *const types[] = {"nincs", "COM", "LPT", "PICPLC"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QRadioButton(types[i], typeGrp);
        button->setObjectName(QString("PortType%1").arg(i));
        m_portType->addButton(button, i);
        typeRow->addWidget(button);
    }
    top->addWidget(typeGrp);

    auto *form = new QFormLayout;
    m_portLst = new tChangeList("PortLst", this);
    form->addRow("Port:", m_portLst);
    m_portRep = new tChangeList("PortRep", this);
    m_portRep->SetItems(RepeatCaptions());
    form->addRow("Ismétlés:", m_portRep);
    m_portRep1 = new tChangeList("PortRep1", this);
    m_portRep1->SetItems(RepeatCaptions());
    form->addRow("Első ism:", m_portRep1);
    top->addLayout(form);

    // Hidden here; LoadSettings shows it whenever m_lptAvailable answers false.
    m_lptErrPanel = new QWidget(this);
    m_lptErrPanel->setObjectName("LptErrPanel");
    auto *errRow = new QHBoxLayout(m_lptErrPanel);
    auto *picture = new QLabel(m_lptErrPanel);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    errRow->addWidget(picture);
    errRow->addWidget(new QLabel(QString::fromUtf8(" Az LPT port kezelése nem használható!"), m_lptErrPanel), 1);
    m_lptErrPanel->hide();
    top->addWidget(m_lptErrPanel);
    top->addStretch(1);

    // idClicked comes only from the operator's clicks, not from setChecked in LoadSettings, so
    // loading never counts as a hand-made type change.
    connect(m_portType, &QButtonGroup::idClicked, this, &tSetupPgPort::PortTypeClick);
}

int tSetupPgPort::PortType() const
{
    return m_portType->checkedId();
}

void tSetupPgPort::FillPortList()
{
    // The index is kept when the new list is long enough: COM port 2, then switching to LPT with
    // two ports (entries "(semmi)", "LPT1", "LPT2"), still shows index 2; with one LPT port it
    // falls back to 0.
    const int kept = m_portLst->currentIndex();
    std::vector<std::string> entries{"(semmi)"};
    const int type = PortType();
    // COM and PICPLC share the serial port list; type 0 or -1 leaves only "(semmi)".
    if (type == kPortTypeCom || type == kPortTypePicPlc)
        entries = SerialPortCaptions(*m_names);
    else if (type == kPortTypeLpt)
        for (int i = 1; i <= LptPortCount(); ++i)
            entries.push_back("LPT" + std::to_string(i));
    // Read before the refill; the activated signal sent after it keeps an earlier hand choice
    // counted as changed.
    const bool changed = m_portLst->Changed();
    m_portLst->SetItems(entries);
    m_portLst->Load(kept < int(entries.size()) ? kept : 0);
    if (changed)
        emit m_portLst->activated(m_portLst->currentIndex()); // still the operator's choice
    // COM leaves buttons 5..8 disabled on the button page; if that page is not found, nothing else
    // is touched.
    if (auto *sign = SiblingPage<tSetupPgSign>(this, "PgSign"))
        sign->EnableUpperButtons(type != kPortTypeCom);
}

void tSetupPgPort::PortTypeClick()
{
    FillPortList();
    // The type changed by hand: what the port list shows now is stored at OK.
    emit m_portLst->activated(m_portLst->currentIndex());
    if (isVisible())
        m_portLst->setFocus();
}

void tSetupPgPort::LoadSettings(const tGlobals &globals)
{
    // Checked at every load, so the warning follows the current state of the parallel ports.
    m_lptErrPanel->setVisible(!m_lptAvailable());
    const int type = globals.GetCommType();
    // button() gives null for a stored type outside 0..3; then any checked radio is cleared, so
    // PortType() reads -1 and StoreSettings leaves the stored type alone.
    if (QAbstractButton *button = m_portType->button(type))
        button->setChecked(true);
    else if (QAbstractButton *checked = m_portType->checkedButton()) {
        m_portType->setExclusive(false); // a stored type no button stands for selects none
        checked->setChecked(false);
        // Turned back on so that the operator's clicks again keep just one of the four types
        // chosen.
        m_portType->setExclusive(true);
    }
    // Filled for the loaded type first, so the list already holds the entries that the stored port
    // index points into.
    FillPortList();
    m_portLst->Load(globals.GetCommPort());
    m_portRep->Load(globals.GetCommRep());
    m_portRep1->Load(globals.GetCommRep1());
}

void tSetupPgPort::StoreSettings(tGlobals &globals) const
{
    if (PortType() >= 0)
        globals.SetCommType(PortType());
    StoreIfChanged(m_portLst, [&](int i) { globals.SetCommPort(i); });
    StoreIfChanged(m_portRep, [&](int i) { globals.SetCommRep(i); });
    StoreIfChanged(m_portRep1, [&](int i) { globals.SetCommRep1(i); });
}

// ---- tSetupPgSign

tSetupPgSign::tSetupPgSign(QWidget *parent) : tSetupPage(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // One action list for all eight buttons; a list index is the action code, and array slot i is
    // button i + 1 in tGlobals.
    const std::vector<std::string> actions = Names(ActionCodeCount, ActionName);
    for (int i = 0; i < 8; ++i) {
        auto *list = new tChangeList(("PortBtn" + std::to_string(i + 1)).c_str(), this);
        list->SetItems(actions);
        form->addRow(QString("%1. gomb:").arg(i + 1), list);
        m_portBtn[size_t(i)] = list;
    }
    // The underscore keeps clear of Qt's signals keyword macro.
    const std::vector<std::string> signals_ = Names(SignalCodeCount, SignalName);
    for (int i = 0; i < 2; ++i) {
        auto *list = new tChangeList(("PortSign" + std::to_string(i + 1)).c_str(), this);
        list->SetItems(signals_);
        form->addRow(QString::fromUtf8("%1. szignál:").arg(i + 1), list);
        m_portSign[size_t(i)] = list;
    }
    top->addLayout(form);
    m_pressingCk = NamedCheckBox("PressingCk", "Lenyomás az aktív állapot", this);
    top->addWidget(m_pressingCk);
    top->addStretch(1);
}

void tSetupPgSign::EnableUpperButtons(bool on)
{
    // Slots 4..7 are buttons 5..8; slots 0..3 stay enabled whatever the port type.
    for (size_t i = 4; i < m_portBtn.size(); ++i)
        EnableControl(m_portBtn[i], on);
}

void tSetupPgSign::FollowControls()
{
    // The same rule as in FillPortList, so both pages agree whichever of them adjusted the
    // controls last.
    if (const auto *port = SiblingPage<tSetupPgPort>(this, "PgPort"))
        EnableUpperButtons(port->PortType() != kPortTypeCom);
}

void tSetupPgSign::LoadSettings(const tGlobals &globals)
{
    for (int i = 0; i < 8; ++i)
        m_portBtn[size_t(i)]->Load(globals.GetCommBtn(i + 1));
    for (int i = 0; i < 2; ++i)
        m_portSign[size_t(i)]->Load(globals.GetCommSign(i + 1));
    m_pressingCk->setChecked(globals.GetCommDown());
}

void tSetupPgSign::StoreSettings(tGlobals &globals) const
{
    for (int i = 0; i < 8; ++i)
        StoreIfChanged(m_portBtn[size_t(i)], [&](int code) { globals.SetCommBtn(i + 1, code); });
    for (int i = 0; i < 2; ++i)
        StoreIfChanged(m_portSign[size_t(i)], [&](int code) { globals.SetCommSign(i + 1, code); });
    // Unlike the lists, the checkbox is always written back.
    globals.SetCommDown(m_pressingCk->isChecked());
}

// ---- tSetupPgSer

tSetupPgSer::tSetupPgSer(const tGlobals &globals, const tSerialPortNames *names, tSerialPortFactory factory,
                         QWidget *parent)
    : tSetupPage(parent), m_globals(globals), m_names(names ? names : &m_ownNames), m_factory(std::move(factory))
{
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_serPortLst = new tChangeList("SerPortLst", this);
    m_serPortLst->SetItems({"(semmi)"});
    m_serPortLst->Load(0);
    form->addRow("Port:", m_serPortLst);
    m_serBaudLst = new tChangeList("SerBaudLst", this);
    m_serBaudLst->SetItems(SerialSpeedCaptions());
    // Index 3 is shown until LoadSettings; the list index is the speed setting minus one, so index
    // 3 stores 4.
    m_serBaudLst->Load(3);
    form->addRow("Sebesség:", m_serBaudLst);
    top->addLayout(form);
    m_serialFlowCk = NamedCheckBox("SerialFlowCk", "Vezérlő vezetékek bekapcsolása", this);
    top->addWidget(m_serialFlowCk);

    m_serPages = new QTabWidget(this);
    m_serPages->setObjectName("SerPages");
    // Builds one tab with a memo and an optional "Rákérdez" checkbox moved onto it; the order of
    // the calls below fixes the tab indexes 0..3 as on, off, projection, blank.
    const auto tab = [this](const char *caption, const char *memoName, QCheckBox *ask) {
        auto *page = new QWidget(m_serPages);
        auto *column = new QVBoxLayout(page);
        auto *memo = new QPlainTextEdit(page);
        memo->setObjectName(memoName);
        column->addWidget(memo, 1);
        if (ask) {
            ask->setParent(page);
            column->addWidget(ask);
        }
        m_serPages->addTab(page, QString::fromUtf8(caption));
        return memo;
    };
    m_serialAskOnCk = NamedCheckBox("SerialAskOnCk", "Rákérdez", this);
    m_serialAskOffCk = NamedCheckBox("SerialAskOffCk", "Rákérdez", this);
    m_serOnEd = tab("Bekapcsolás", "SerOnEd", m_serialAskOnCk);
    m_serOffEd = tab("Kikapcsolás", "SerOffEd", m_serialAskOffCk);
    m_serProjEd = tab("Vetítés", "SerProjEd", nullptr);
    m_serBlankEd = tab("Leoltás", "SerBlankEd", nullptr);
    top->addWidget(m_serPages, 1);

    auto *help = new QLabel(QString::fromUtf8(
                                "Speciális jelek: \\\\ = '\\' jel; \\xHH = hexa (ahol HH lehet 00, 01, .. fe, ff)\n"
                                "\\n = újsor (\\x0A); \\r = kocsivissza (\\x0D); \\b = backspace (\\x08);\n"
                                "\\t = tab (\\x09); \\wHH = várakozás (HH hexa tizedmásodpercig)"),
                            this);
    help->setObjectName("SerHelpLbl");
    top->addWidget(help);
    auto *testBtn = new QPushButton("Teszt", this);
    testBtn->setObjectName("SerTestBtn");
    top->addWidget(testBtn, 0, Qt::AlignLeft);
    connect(testBtn, &QPushButton::clicked, this, &tSetupPgSer::SerTestBtnClick);
}

QPlainTextEdit *tSetupPgSer::Memo(int tab) const
{
    // Must follow the tab order built in the constructor; an out-of-range tab is clamped, so -1
    // (no tab) gives the switch-on script.
    const std::array<QPlainTextEdit *, 4> memos{m_serOnEd, m_serOffEd, m_serProjEd, m_serBlankEd};
    return memos[size_t(std::clamp(tab, 0, 3))];
}

void tSetupPgSer::LoadSettings(const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    // Filled at every opening: an adapter plugged in since the last one is offered.
    m_serPortLst->SetItems(SerialPortCaptions(*m_names));
    m_serPortLst->Load(vars.SerialPort);
    // The stored speed counts from 1 and the list from 0; StoreSettings adds the 1 back.
    m_serBaudLst->Load(vars.SerialBaud - 1);
    m_serOnEd->setPlainText(MemoText(vars.SerialOn));
    m_serOffEd->setPlainText(MemoText(vars.SerialOff));
    m_serBlankEd->setPlainText(MemoText(vars.SerialBlank));
    m_serProjEd->setPlainText(MemoText(vars.SerialProj));
    m_serialAskOnCk->setChecked(vars.SerialAskOn);
    m_serialAskOffCk->setChecked(vars.SerialAskOff);
    m_serialFlowCk->setChecked(vars.SerialFlowControl);
}

void tSetupPgSer::StoreSettings(tGlobals &globals) const
{
    StoreIfChanged(m_serPortLst, [&](int i) { globals.SetSerialPort(i); });
    StoreIfChanged(m_serBaudLst, [&](int i) { globals.SetSerialBaud(i + 1); });
    // The four scripts are written back at every store, edited or not.
    globals.SerialOn().FromMemo(ScriptText(m_serOnEd));
    globals.SerialOff().FromMemo(ScriptText(m_serOffEd));
    globals.SerialBlank().FromMemo(ScriptText(m_serBlankEd));
    globals.SerialProj().FromMemo(ScriptText(m_serProjEd));
    globals.SetSerialAskOn(m_serialAskOnCk->isChecked());
    globals.SetSerialAskOff(m_serialAskOffCk->isChecked());
    globals.SetSerialFlowControl(m_serialFlowCk->isChecked());
}

void tSetupPgSer::SerTestBtnClick()
{
    // The test sends the shown tab's text and the page's port, speed and control lines, even when
    // they are not yet stored; nothing is written to tGlobals.
    tTxtLines lines;
    lines.FromMemo(ScriptText(Memo(m_serPages->currentIndex())));
    // The form lives on the stack, so it lasts only until RunDialog returns.
    tSerialIOForm form(m_globals, *m_names, m_factory, SteadyTickClock(), this);
    form.SetPort(m_serPortLst->currentIndex(), m_serBaudLst->currentIndex() + 1, m_serialFlowCk->isChecked());
    form.Start(tSerialScriptKind::Test, lines);
    RunDialog(form);
}
