// The machine-wide settings through the hardware, link, screens, start and margins pages of the settings dialog:
// every control loads its setting, stores it at OK and loads it back.
#include "setup/uSetupForm.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "platform/uMonitorSource.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// A monitor source with a fixed count: monitor i is an 800×600 area placed at x = 800·i, so on
// four monitors Bounds(2) is (1600, 0, 800, 600), and any index outside 0..count−1 gives an empty
// QRect.
class tFixedMonitors final : public tMonitorSource {
public:
    explicit tFixedMonitors(int count) : m_count(count) {}
    int Count() const override { return m_count; }
    QRect Bounds(int i) const override { return i >= 0 && i < m_count ? QRect(800 * i, 0, 800, 600) : QRect(); }

private:
    int m_count;
};

void Check(QDialog &d, const char *name, bool on) { d.findChild<QAbstractButton *>(name)->setChecked(on); }
void Click(QDialog &d, const char *name) { d.findChild<QAbstractButton *>(name)->click(); }
void Type(QDialog &d, const char *name, const QString &text) { d.findChild<QLineEdit *>(name)->setText(text); }
void Spin(QDialog &d, const char *name, int value) { d.findChild<QSpinBox *>(name)->setValue(value); }
void Memo(QDialog &d, const char *name, const QString &text) { d.findChild<QPlainTextEdit *>(name)->setPlainText(text); }
// As the operator picks an entry.
void Choose(QDialog &d, const char *name, int index)
{
    auto *list = d.findChild<QComboBox *>(name);
    // The ASSERT leaves only this helper, not the test; the name is streamed so the report shows
    // which control was not found.
    ASSERT_NE(list, nullptr) << name;
    // QComboBox emits activated only on a user choice, never for setCurrentIndex, so the signal is
    // emitted by hand to run the same handlers an operator's pick would.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// One control changed in the dialog, and what the settings hold after OK.
struct tRow {
    const char *what;
    std::function<void(QDialog &)> change;
    std::function<bool(const tGlobals &)> stored;
};

// Built once on first call and shared by the three loops of the first test; the changes run in
// this order within one opening of the dialog.
const std::vector<tRow> &Rows()
{
    static const std::vector<tRow> rows{
        {"role", [](QDialog &d) { Click(d, "ModeBtn1"); }, [](const tGlobals &g) { return g.GetRole() == 1; }},
        {"DUAL", [](QDialog &d) { Check(d, "DualOnControlCk", true); }, [](const tGlobals &g) { return g.GetDualOnControl(); }},
        {"folder", [](QDialog &d) { Type(d, "DirEd", "/srv/lumora"); }, [](const tGlobals &g) { return g.GetNetDir() == "/srv/lumora"; }},
        {"cursor", [](QDialog &d) { Check(d, "HideCursorCk", false); }, [](const tGlobals &g) { return !g.GetHideCursor(); }},
        {"sync", [](QDialog &d) { Check(d, "ProjSyncCk", true); }, [](const tGlobals &g) { return g.GetSyncPoint(); }},
        {"port type", [](QDialog &d) { Click(d, "PortType2"); }, [](const tGlobals &g) { return g.GetCommType() == 2; }},
        {"port", [](QDialog &d) { Choose(d, "PortLst", 3); }, [](const tGlobals &g) { return g.GetCommPort() == 3; }},
        {"button 5", [](QDialog &d) { Choose(d, "PortBtn5", 7); }, [](const tGlobals &g) { return g.GetCommBtn(5) == 7; }},
        {"button 1", [](QDialog &d) { Choose(d, "PortBtn1", 56); }, [](const tGlobals &g) { return g.GetCommBtn(1) == 56; }},
        {"signal 2", [](QDialog &d) { Choose(d, "PortSign2", 3); }, [](const tGlobals &g) { return g.GetCommSign(2) == 3; }},
        {"pressing", [](QDialog &d) { Check(d, "PressingCk", false); }, [](const tGlobals &g) { return !g.GetCommDown(); }},
        {"repeat", [](QDialog &d) { Choose(d, "PortRep", 4); }, [](const tGlobals &g) { return g.GetCommRep() == 4; }},
        {"first repeat", [](QDialog &d) { Choose(d, "PortRep1", 10); }, [](const tGlobals &g) { return g.GetCommRep1() == 10; }},
        {"rotation",
         [](QDialog &d) {
             // Both controls feed one stored rotation value, so the row expects their combination,
             // 5, rather than either control alone.
             Click(d, "Rot90Ck");
             Check(d, "MirrorCk", true);
         },
         [](const tGlobals &g) { return g.GetScrRot() == 5; }},
        {"margins",
         [](QDialog &d) {
             Spin(d, "LBorderEd", 10);
             Spin(d, "TBorderEd", 20);
             Spin(d, "RBorderEd", 30);
             Spin(d, "BBorderEd", 40);
         },
         [](const tGlobals &g) { return g.GetBorder() == tRect{10, 20, 30, 40}; }},
        {"controller margins", [](QDialog &d) { Check(d, "UseBRectCk", true); }, [](const tGlobals &g) { return !g.GetUseBorderRect(); }},
        {"tilt", [](QDialog &d) { Spin(d, "HKeyEd", -12); }, [](const tGlobals &g) { return g.GetHKey() == -12; }},
        {"end command",
         [](QDialog &d) {
             // Two controls end up in two settings: the end command and how the program asks about
             // it.
             Check(d, "ShutdownCk", true);
             Check(d, "EpAsk2Ck", true);
         },
         [](const tGlobals &g) { return g.GetEndProg() == int32_t(CmdShutdownPc) && g.GetEndAsk() == 1; }},
        {"control monitor", [](QDialog &d) { Choose(d, "ScrCtrlLst", 0); }, [](const tGlobals &g) { return g.Vars().ScrCtrl == 0; }},
        {"address 3", [](QDialog &d) { Type(d, "IpNumEd3", "10.0.0.3"); }, [](const tGlobals &g) { return g.GetIPnum(3) == "10.0.0.3"; }},
        {"port 3", [](QDialog &d) { Type(d, "IpPortEd3", "5000"); }, [](const tGlobals &g) { return g.GetIPport(3) == 5000; }},
        {"receive port", [](QDialog &d) { Type(d, "IpRecPortEd", "6000"); }, [](const tGlobals &g) { return g.GetRecIPport() == 6000; }},
        {"TCP link", [](QDialog &d) { Click(d, "NetIpBtn"); }, [](const tGlobals &g) { return g.GetNetOnIP() && g.GetHasNet(); }},
        {"serial port", [](QDialog &d) { Choose(d, "SerPortLst", 2); }, [](const tGlobals &g) { return g.GetSerialPort() == 2; }},
        {"speed", [](QDialog &d) { Choose(d, "SerBaudLst", 7); }, [](const tGlobals &g) { return g.GetSerialBaud() == 8; }},
        {"scripts",
         [](QDialog &d) {
             // "\\r" and "\\w05" are backslash sequences kept as typed text, while the real
             // newline splits the first script into two lines, which is why the check expects two
             // lines with "\\w05" second.
             Memo(d, "SerOnEd", "PWR ON\\r\n\\w05");
             Memo(d, "SerOffEd", "PWR OFF");
             Memo(d, "SerBlankEd", "BLANK");
             Memo(d, "SerProjEd", "SHOW");
         },
         [](const tGlobals &g) {
             const tGlobalVars &v = g.Vars();
             return v.SerialOn.GetCount() == 2 && v.SerialOn.GetLine(1) == "\\w05" && v.SerialOff.GetLine(0) == "PWR OFF" &&
                    v.SerialBlank.GetLine(0) == "BLANK" && v.SerialProj.GetLine(0) == "SHOW";
         }},
        {"ask on", [](QDialog &d) { Check(d, "SerialAskOnCk", true); }, [](const tGlobals &g) { return g.GetSerialAskOn(); }},
        {"ask off", [](QDialog &d) { Check(d, "SerialAskOffCk", true); }, [](const tGlobals &g) { return g.GetSerialAskOff(); }},
        {"off at exit", [](QDialog &d) { Check(d, "SerialOffProjCk", false); }, [](const tGlobals &g) { return !g.GetSerialOffProj(); }},
        {"on at start", [](QDialog &d) { Check(d, "SerialOnProjCk", false); }, [](const tGlobals &g) { return !g.GetSerialOnProj(); }},
        {"ask off (net)", [](QDialog &d) { Check(d, "SerialNetAskOffCk", true); }, [](const tGlobals &g) { return g.GetSerialNetAsk(); }},
        {"ask on (net)", [](QDialog &d) { Check(d, "SerialNetAskOnCk", true); }, [](const tGlobals &g) { return g.GetSerialNetAskOn(); }},
        {"control lines", [](QDialog &d) { Check(d, "SerialFlowCk", false); }, [](const tGlobals &g) { return !g.GetSerialFlowControl(); }},
        {"schola", [](QDialog &d) { Check(d, "ScholaCk", true); }, [](const tGlobals &g) { return g.GetScholaMode(); }},
        {"korus", [](QDialog &d) { Check(d, "KorusCk", true); }, [](const tGlobals &g) { return g.GetKorusMode(); }},
        {"chords", [](QDialog &d) { Check(d, "AkkordCk", true); }, [](const tGlobals &g) { return g.GetUseAkkord(); }},
        {"remote chords", [](QDialog &d) { Check(d, "TavAkkordCk", true); }, [](const tGlobals &g) { return g.GetTavAkkord(); }},
        {"notation", [](QDialog &d) { Check(d, "KottaCk", false); }, [](const tGlobals &g) { return !g.GetUseKotta(); }},
        {"remote notation", [](QDialog &d) { Check(d, "TavKottaCk", false); }, [](const tGlobals &g) { return !g.GetTavKotta(); }},
        {"photo mode", [](QDialog &d) { Choose(d, "FotoModeLst", 3); }, [](const tGlobals &g) { return g.GetFotoFormUsage() == 3; }},
        {"shut-down command", [](QDialog &d) { Type(d, "LinuxCmdEd", "/bin/true"); }, [](const tGlobals &g) { return g.GetShutdownCmd() == "/bin/true"; }},
        {"scroll lock", [](QDialog &d) { Check(d, "ScrollLockCk", true); }, [](const tGlobals &g) { return g.Profiles()[0].HideOnScrollLock; }},
        {"menu for main window", [](QDialog &d) { Check(d, "HideMainCk", true); }, [](const tGlobals &g) { return g.Profiles()[0].HideMain; }},
    };
    return rows;
}

class uSetupFormMachine : public ::testing::Test {
protected:
    // Projection 2 and control 3 are set while four monitors are reported, then the source is
    // switched to a single monitor, so the dialog opens with both chosen monitors absent.
    uSetupFormMachine()
    {
        globals.SetRegistryFile(dir.path("lumora.reg"));
        // Monitors 2 and 3 were plugged in when the projection and control monitors were chosen.
        globals.SetMonitorSource(&four);
        globals.SetScrProj(2);
        globals.SetScrCtrl(3);
        globals.SetMonitorSource(&one);
        // Counts each notification to the main window, which shows whether OK reported a change.
        globals.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { ++notified; });
    }
    // Unregisters in the destructor body, before the members are destroyed, so the registered
    // lambda cannot outlive the fixture it points into.
    ~uSetupFormMachine() override { globals.UnregisterReceiver(tSettingsReceiver::MainWindow); }

    TempDir dir;
    // Declared before globals, so both monitor sources are destroyed after the tGlobals that keeps
    // a pointer to one of them; the temporary folder likewise outlives the registry file set in
    // it.
    tFixedMonitors four{4}, one{1};
    tGlobals globals;
    int notified = 0;
    ScriptedDialogs dialogs;
};

TEST_F(uSetupFormMachine, EverySettingIsStoredAtOkAndLoadsBackUnchanged)
{
    tSetupForm form(globals);
    dialogs.steps.push_back([](QDialog &d) {
        for (const tRow &row : Rows())
            row.change(d);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    // Execute returns true only when the dialog closes by OK.
    ASSERT_TRUE(form.Execute());
    for (const tRow &row : Rows())
        EXPECT_TRUE(row.stored(globals)) << row.what;
    // The absent projection monitor is not replaced by the one on screen, even though every
    // control on its page was stored.
    EXPECT_EQ(globals.Vars().ScrProj, 2) << "the unplugged projection monitor is kept";

    // Opened again and confirmed untouched: every control gave back what it loaded, so nothing changed.
    const tGlobalVars before = globals.Vars();
    // Reset so the second, untouched OK can be checked to send no notification.
    notified = 0;
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(notified, 0);
    for (const tRow &row : Rows())
        EXPECT_TRUE(row.stored(globals)) << row.what;
    EXPECT_EQ(globals.Vars().ScrProj, before.ScrProj);
    // Stays at 0, the value stored by the "control monitor" row in the first opening.
    EXPECT_EQ(globals.Vars().ScrCtrl, 0);

    // And the registry file holds them for the next run (the role is never stored).
    tGlobals reread;
    reread.SetRegistryFile(dir.path("lumora.reg"));
    reread.LoadFromRegistry();
    for (const tRow &row : Rows()) {
        // The role is left out because it is kept only in memory.
        if (std::string(row.what) != "role") {
            EXPECT_TRUE(row.stored(reread)) << row.what;
        }
    }
}

TEST_F(uSetupFormMachine, AnUntouchedOkKeepsValuesTheListsCannotShow)
{
    // A value no list entry matches: the combo box shows nothing (index −1), and an untouched OK
    // must not overwrite it with some default.
    globals.SetCommBtn(2, 70); // typed into the registry by hand: no such action
    globals.SetSerialBaud(0);  // never set
    tSetupForm form(globals);
    dialogs.steps.push_back([](QDialog &d) {
        // The list shows the one monitor present, while the stored projection monitor 2 stays as
        // it was after OK.
        EXPECT_EQ(d.findChild<QComboBox *>("ScrProjLst")->currentIndex(), 0); // shown on the monitor present
        EXPECT_EQ(d.findChild<QComboBox *>("PortBtn2")->currentIndex(), -1);
        EXPECT_EQ(d.findChild<QComboBox *>("SerBaudLst")->currentIndex(), -1);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(globals.Vars().ScrProj, 2);
    EXPECT_EQ(globals.Vars().ScrCtrl, 3);
    EXPECT_EQ(globals.GetCommBtn(2), 70);
    EXPECT_EQ(globals.GetSerialBaud(), 0);
}

// Every machine page drawn, and every button on it clicked once, as an operator would try them.
TEST_F(uSetupFormMachine, EveryMachinePageIsDrawnAndEveryButtonAnswers)
{
    // The screenshots go to a fixed folder under the system temp directory so they can be looked
    // at after the run.
    const QString shots = QDir::temp().filePath("lumora-w23b-shots");
    QDir().mkpath(shots);
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>("CategLst");
        auto *pages = d.findChild<QStackedWidget *>("PgFrm");
        // A fixed size makes every screenshot the same size.
        d.resize(900, 620);
        for (int page : {SetupPage::Port, SetupPage::Sign, SetupPage::Mode, SetupPage::Net, SetupPage::Mqtt,
                         SetupPage::Scr, SetupPage::Start, SetupPage::Ser, SetupPage::Rot}) {
            // The tree is walked in pre-order, one step per page number, so this relies on the
            // tree order matching the page numbers; the ASSERT below checks that match.
            QTreeWidgetItemIterator node(tree);
            for (int i = 0; i < page; ++i)
                ++node;
            tree->setCurrentItem(*node);
            QWidget *shown = pages->currentWidget();
            ASSERT_EQ(pages->currentIndex(), page);
            // Lets pending layout and paint events run so the grab shows the finished page.
            QApplication::processEvents();
            const QImage shot = d.grab().toImage();
            // A page that drew almost nothing would score eight colours or fewer by DrawnColours'
            // count; the object name tells which page failed.
            EXPECT_GT(DrawnColours(shot), 8u) << shown->objectName().toStdString();
            EXPECT_TRUE(shot.save(QString("%1/%2.png").arg(shots, shown->objectName())));
            // The script test and the folder chooser open windows of their own; they have tests of their own.
            for (QAbstractButton *button : shown->findChildren<QAbstractButton *>())
                if (button->objectName() != "SerTestBtn" && button->objectName() != "DirSelBtn" && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        // Cancel closes the dialog, so Execute returns false and the buttons clicked above must
        // not have notified the main window.
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(notified, 0);
}

} // namespace
