// The settings button opens the settings dialog, which the window keeps from one use to the next.
#include "app/uMain.h"

#include "app/uAddOne.h"
#include "links/uMQTT_IO.h"
#include "links/uNetStateRec.h"
#include "links/uSerialIOForm.h"
#include "setup/uSetupFormKeys.h"
#include "store/uTxTar.h"
#include "tests/app/MainFormFixture.h"
#include "tests/setup/ProjectorPcSetup.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractItemView>
#include <QPainter>
#include <QTreeWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

using uMainSetup = MainFormFixture;

// Each click on the button runs the dialog modally, and ScriptedDialogs hands each shown dialog
// the next step in order: the first one cancels, the second confirms.
TEST_F(uMainSetup, TheSettingsButtonRunsTheOneKeptDialog)
{
    ScriptedDialogs dialogs;
    QDialog *first = nullptr;
    QDialog *second = nullptr;
    dialogs.steps.push_back([&](QDialog &d) {
        first = &d;
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    dialogs.steps.push_back([&](QDialog &d) {
        second = &d;
        ScriptedDialogs::Click(d, "OkBtn");
    });
    auto *setupBtn = form->findChild<QPushButton *>("SetupBtn");
    ASSERT_NE(setupBtn, nullptr);
    QTest::mouseClick(setupBtn, Qt::LeftButton);
    QTest::mouseClick(setupBtn, Qt::LeftButton);

    // seen holds one entry per dialog shown, so two entries mean each click opened exactly one
    // dialog.
    ASSERT_EQ(dialogs.seen.size(), 2u);
    // rfind(prefix, 0) can only match at position 0, so comparing the result with 0 is a
    // starts-with test on the dialog's entry.
    EXPECT_EQ(dialogs.seen[0].rfind("SetupForm Beállítások \u2013 ", 0), 0u) << dialogs.seen[0];
    // Both steps store the address of the dialog they got. Equal addresses show that the second
    // click reused the first object instead of building a new one.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->parent(), form.get());
}

// The first step drives the settings dialog. Each FxBtn click opens a chooser, which is a dialog
// of its own and takes the next queued step. Rows are zero-based, so row 1 is F2 and row 2 is F3,
// as the GetFxx checks at the end show.
TEST_F(uMainSetup, AFunctionKeyGetsItsItemFromASlideChooserOfItsOwn)
{
    ScriptedDialogs dialogs;
    std::vector<QObject *> chooserParents;
    const auto fxBtnOn = [&](QDialog &d, int row) {
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(3);
        d.findChild<QListWidget *>("FxLst")->setCurrentRow(row);
        d.findChild<QPushButton *>("FxBtn")->click();
        // click() returns only after the modal chooser has closed, so this checks that nothing of
        // it is left under the main window.
        EXPECT_TRUE(form->findChildren<tAddOneForm *>().isEmpty()) << "the chooser is freed after each use";
    };
    dialogs.steps.push_back([&](QDialog &d) {
        fxBtnOn(d, 1);
        fxBtnOn(d, 2);
        fxBtnOn(d, 1);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) { // F2: a picture
        chooserParents.push_back(chooser.parent());
        // The file answer is queued before the click, so the file dialog that AddPicBtn opens
        // returns the PNG just written.
        ui.ui.fileAnswers.push_back({dir.write("betlehem.png", "png")});
        ScriptedDialogs::Click(chooser, "AddPicBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) { // F3: cancelled
        chooserParents.push_back(chooser.parent());
        ScriptedDialogs::Click(chooser, "CancelBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) { // F2 again: the picture is offered and kept
        chooserParents.push_back(chooser.parent());
        // A visible delete button means this chooser opened on F2's current item, the picture
        // chosen two steps earlier.
        EXPECT_TRUE(chooser.findChild<QPushButton *>("DelBtn")->isVisible());
        ScriptedDialogs::Click(chooser, "CancelBtn");
    });
    form->RunSetup();

    // Four dialogs: the settings dialog and three choosers, the first of which is checked by name.
    ASSERT_EQ(dialogs.seen.size(), 4u);
    EXPECT_EQ(dialogs.seen[1].rfind("AddOneForm", 0), 0u) << dialogs.seen[1];
    for (QObject *parent : chooserParents)
        EXPECT_EQ(parent->objectName(), "SetupForm") << "the settings dialog's own chooser, not the main window's";
    const auto *picture = dynamic_cast<const tKep *>(globals.GetFxx(2).get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Name, dir.path("betlehem.png"));
    // Cancelling F3's chooser leaves the key empty rather than giving it some default item.
    EXPECT_EQ(globals.GetFxx(3), nullptr);
}

// "+Szöveg" in the function-key page's chooser: the main window's verse editor gives F5 a free text, and the key's
// free text is edited there again.
TEST_F(uMainSetup, AFunctionKeyGetsAFreeTextAndItIsEditedAgain)
{
    // Saves a grab to the LUMORA_SHOTS folder, or to the temporary directory when that variable is
    // unset. mkpath creates the folder if it is missing. The image is returned so the caller can
    // check that the grab was not empty.
    const auto shot = [this](QWidget &w, const char *name) {
        const QImage image = w.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    };
    // A store of one book with one song and one verse, set in the globals before RunSetup, so the
    // chooser and the editor have song content to work with.
    auto stores = std::make_shared<tKotetList>();
    stores->push_back(std::make_unique<tKotet>());
    stores->back()->Name = "Éneklő Egyház";
    tVers *song = stores->back()->AddVers(std::make_unique<tVers>("1 Mint a szép híves patakra"));
    song->AddVersszak(std::make_unique<tVersszak>())->Lines = {"Mint a szép híves patakra"};
    globals.SetKotetList(stores);
    ScriptedDialogs dialogs;
    // Row 4 is F5. The first FxBtn click uses steps two and three (chooser, then editor), after
    // which the list item shows the key followed by the name typed in the editor. The second click
    // uses steps four and five, reopening the key's free text.
    dialogs.steps.push_back([&](QDialog &d) {
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(3);
        auto *keys = d.findChild<QListWidget *>("FxLst");
        keys->setCurrentRow(4);
        d.findChild<QPushButton *>("FxBtn")->click();
        EXPECT_EQ(keys->item(4)->text(), "F5 Hirdetés");
        EXPECT_GT(shot(d, "Setup-Fxx-free-text").width(), 0);
        d.findChild<QPushButton *>("FxBtn")->click();
        ScriptedDialogs::Click(d, "OkBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) {
        auto *addStr = chooser.findChild<QPushButton *>("AddStrBtn");
        ASSERT_TRUE(addStr->isEnabled()) << "the verse editor was handed over";
        EXPECT_GT(shot(chooser, "AddOneForm-Fxx").width(), 0);
        QTest::mouseClick(addStr, Qt::LeftButton);
    });
    dialogs.steps.push_back([](QDialog &editor) {
        QWidget *box = editor.findChild<QWidget *>("EditBox");
        ASSERT_NE(box, nullptr) << "the verse editor: " << editor.objectName().toStdString();
        ScriptedDialogs::Type(editor, "NamEd", "Hirdetés");
        // keyClicks types the text into the editor box one key at a time, as the operator would.
        QTest::keyClicks(box, "Agape a hittanteremben");
        ScriptedDialogs::Click(editor, "OkBtn");
    });
    dialogs.steps.push_back([](QDialog &chooser) { ScriptedDialogs::Click(chooser, "AddStrBtn"); });
    dialogs.steps.push_back([](QDialog &editor) {
        QWidget *box = editor.findChild<QWidget *>("EditBox");
        ASSERT_NE(box, nullptr) << "the verse editor: " << editor.objectName().toStdString();
        // End moves the caret past the existing text, so the "!" is appended, giving the single
        // line "Agape a hittanteremben!".
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "!");
        ScriptedDialogs::Click(editor, "OkBtn");
    });
    form->RunSetup();

    // An empty queue shows that every scripted step ran. The five dialogs are settings, chooser,
    // editor, chooser and editor, so index 2 is the first editor.
    ASSERT_TRUE(dialogs.steps.empty());
    ASSERT_EQ(dialogs.seen.size(), 5u);
    EXPECT_EQ(dialogs.seen[2].rfind("EditorForm ", 0), 0u) << dialogs.seen[2];
    const auto *text = dynamic_cast<const tLiteral *>(globals.GetFxx(5).get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Name, "Hirdetés");
    EXPECT_EQ(text->Lines, std::vector<std::string>{"Agape a hittanteremben!"});
}

// The settings dialog's port lists name the machine's serial devices: the built-in ports and, from COM33 on, the
// adapters the system lists (given here as the machine would list them), for the buttons and for the scripts.
TEST_F(uMainSetup, ThePortListsNameTheSerialDevices)
{
    // The device list comes from this function instead of the machine. The expectations map ttyS0
    // to COM1, ttyACM0 to COM33 and ttyUSB0 to COM34, so the adapters' COM numbers do not follow
    // the order given here.
    const tSerialPortNames names([] {
        return std::vector<tSerialDevice>{
            {"/dev/ttyUSB0", "FT232R USB UART"}, {"/dev/ttyS0", ""}, {"/dev/ttyACM0", "Arduino Uno"}};
    });
    tSerialIOForm serial(globals, names);
    form->UseSerialIOForm(serial);
    globals.SetCommType(1);
    // Port 33 is preselected for the buttons and port 34 for the scripts, so each combo box opens
    // showing its adapter.
    globals.SetCommPort(33);
    globals.SetSerialPort(34);
    ScriptedDialogs dialogs;
    QImage shot;
    dialogs.steps.push_back([&](QDialog &d) {
        auto *buttons = d.findChild<QComboBox *>("PortLst");
        EXPECT_EQ(buttons->currentText(), "COM33 (ttyACM0: Arduino Uno)");
        EXPECT_EQ(buttons->itemText(1), "COM1 (ttyS0)");
        auto *tree = d.findChild<QTreeWidget *>("CategLst");
        tree->setCurrentItem(tree->topLevelItem(2)->child(4)); // "Vetítés" / "Projektor vezérlés"
        auto *scripts = d.findChild<QComboBox *>("SerPortLst");
        EXPECT_EQ(scripts->currentText(), "COM34 (ttyUSB0: FT232R USB UART)");
        // The open popup is its own window, so grabbing the dialog misses it. After processEvents
        // lays the popup out, it is painted onto the shot at its offset from the dialog, with both
        // positions mapped to global coordinates.
        scripts->showPopup();
        QApplication::processEvents();
        QWidget *popup = scripts->view()->window();
        shot = d.grab().toImage();
        QPainter painter(&shot);
        painter.drawImage(popup->mapToGlobal(QPoint()) - d.mapToGlobal(QPoint()), popup->grab().toImage());
        painter.end();
        scripts->hidePopup();
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form->RunSetup();
    // The shot is filled only inside the step, so a null image means the step never ran.
    ASSERT_FALSE(shot.isNull());
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/Setup-serial-port-list.png"));
}

TEST_F(uMainSetup, ACapturedCtrlShiftF5FiresItsCommandInTheMainWindow)
{
    globals.SetProfilIndex(0);
    SetRows({"Első", "Második", "Harmadik"});
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ShowDia(0);
    // The key goes to the focused widget when it belongs to the main window, and to the window
    // itself otherwise. processEvents lets the bound command run before Shown() is read.
    const auto press = [&] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == form.get() ? focus : form.get(), Qt::Key_F5,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
    };
    press();
    ASSERT_EQ(Shown(), "Első") << "no binding yet";

    ScriptedDialogs dialogs;
    dialogs.steps.push_back([&](QDialog &d) {
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(SetupPage::Keys);
        auto *page = d.findChild<tKeysPage *>("PgKeys");
        // The capture dialog opened by the CaptureBtn click must be the very next dialog shown, so
        // its step goes to the front of the queue, ahead of any later steps.
        dialogs.steps.push_front([](QDialog &capture) {
            // Control and Shift are pressed first, each carrying the modifier state built up so
            // far, then F5 is clicked with both held, as a real combination arrives. BitBtn1
            // closes the capture dialog.
            QTest::keyPress(&capture, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyPress(&capture, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(&capture, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
            ScriptedDialogs::Click(capture, "BitBtn1");
        });
        QTest::mouseClick(page->CaptureBtn(4 + 4), Qt::LeftButton); // "Következő dia", the fourth combination
        // The same index, 8, picks the capture button and the key box that shows the captured key.
        EXPECT_EQ(page->KeyBox(8)->currentText(), "F5");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    QTest::mouseClick(form->findChild<QPushButton *>("SetupBtn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.seen.size(), 2u);
    // The stored binding is compared field by field with the expected modifier states and key
    // value.
    EXPECT_EQ(globals.HotKeys().GetHotKey(2, 4), (tHotKey{KeyMod::Down, KeyMod::Down, KeyMod::Up, 116}));

    // After OK the new binding works without a restart: the combination steps the list on to the
    // second row.
    press();
    EXPECT_EQ(Shown(), "Második");
}

TEST_F(uMainSetup, TheBrokerIsStoppedWhileTheDialogIsOpenAndStartedAgainAfterIt)
{
    QTcpServer closed; // a loopback port nobody answers on once it is closed again
    closed.listen(QHostAddress::LocalHost, 0);
    globals.SetMqttHost("127.0.0.1");
    globals.SetMqttPort(closed.serverPort());
    closed.close();
    globals.SetMqttId(123456);
    // The login is stored scrambled. The check after the second run unscrambles it to show that OK
    // kept it.
    globals.SetMqttU(tGlobals::ScrambleStr("kantor"));
    globals.SetMqttP(tGlobals::ScrambleStr("Jelszo12"));
    tMQTT_IO io(globals);
    form->SetBroker(&io);
    ASSERT_FALSE(io.Stopped());

    ScriptedDialogs dialogs;
    // Both runs check that the broker is stopped while the dialog is open, then close it with the
    // button named.
    for (const char *button : {"CancelBtn", "OkBtn"})
        dialogs.steps.push_back([&io, button](QDialog &d) {
            EXPECT_TRUE(io.Stopped()) << button;
            ScriptedDialogs::Click(d, button);
        });
    form->RunSetup();
    EXPECT_FALSE(io.Stopped()) << "after Cancel";
    EXPECT_EQ(io.Mode(), tMqttMode::Send);
    form->RunSetup();
    EXPECT_FALSE(io.Stopped()) << "after OK";
    EXPECT_EQ(tGlobals::UnscrambleStr(globals.GetMqttU()), "kantor") << "the remembered login stays";
    // Clearing the broker detaches the local io before it is destroyed at the end of the test
    // body, while the fixture's form lives on.
    form->SetBroker(nullptr);
}

TEST_F(uMainSetup, TheDraggedListLimitsAreKept)
{
    globals.SetProfilIndex(0);
    SetRows({"Első", "Második", "Harmadik"});
    form->show();
    ASSERT_TRUE(form->DiaLst().isVisible());
    ASSERT_GT(globals.GetUseLstLimit(), 1);
    // The limits are set on the list's logic the way a drag would set them, and differ from
    // whatever the globals held before.
    form->DiaLst().Logic().SetLstLimit1(33);
    form->DiaLst().Logic().SetLstLimit2(77);
    ScriptedDialogs dialogs;
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    form->RunSetup();
    EXPECT_EQ(globals.GetLstLimit1(), 33);
    EXPECT_EQ(globals.GetLstLimit2(), 77);
    // This fails if applying the settings after OK pushed older values back into the list.
    EXPECT_EQ(form->DiaLst().Logic().LstLimit1(), 33) << "the settings applied after OK keep them";
}

// The settings dialog's OK writes what the operator confirmed unless the copy was started as a projector PC; the
// end writes nothing while the copy is a projector PC for the run, however it became one: it holds what its
// controller sent. The link confirmed at OK is what the next "/VETITO" start uses.
struct tStartRoleCase {
    // Used as the case name by PrintTo and by the instantiation's name generator.
    const char *name;
    // The role the copy is started in, through StartAs.
    int32_t started;
    // The object name of the role radio button clicked on the projection page.
    const char *roleClicked;
    // Whether the settings file exists after OK.
    bool writtenAtOk;
    // Whether closing the program writes the received display values into the file.
    bool writtenAtEnd;
};
// Makes gtest print the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const tStartRoleCase &c, std::ostream *os) { *os << c.name; }

class uMainSetupStartRole : public MainFormFixture, public ::testing::WithParamInterface<tStartRoleCase> {};

TEST_P(uMainSetupStartRole, TheSettingsAreWrittenAtOkUnlessStartedAsProjectorPcAndAtTheEndUnlessOneForTheRun)
{
    const tStartRoleCase &c = GetParam();
    // The file does not exist before OK, so its presence afterwards shows whether OK wrote it.
    const std::string file = dir.path("settings/registry.reg");
    globals.SetRegistryFile(file);
    globals.StartAs(c.started);
    globals.SetProfilIndex(0); // as chosen at the start: its display values are the profile's
    globals.SetHasNet(true);
    globals.SetNetOnIP(false); // a folder link: a link in every role, so OK asks nothing
    const std::string folder = dir.path();
    ScriptedDialogs dialogs;
    dialogs.steps.push_back([&](QDialog &d) {
        ClickCategory(d, "Vetítés");
        ClickRadio(d, c.roleClicked);
        ClickCategory(d, "Helyi hálózat");
        d.findChild<QLineEdit *>("DirEd")->setText(QStr(folder));
        ScriptedDialogs::Click(d, "OkBtn");
    });
    form->RunSetup();
    // No message box was raised while OK was handled.
    EXPECT_TRUE(ui.ui.shown.empty());
    ASSERT_EQ(TempDir::exists(file), c.writtenAtOk) << "at OK";
    // The file's contents at OK are kept, so a later comparison can tell whether the end of the
    // program wrote anything.
    const std::string atOk = c.writtenAtOk ? TempDir::read(file) : "";

    // A controller's display values, received as a projector PC receives them.
    tNetStateRec sent = FillStateRec(globals, projection->Logic(), 0);
    // Values changed from what was sent. Only BkColor is checked later, both in the file and in
    // the next start's profile.
    sent.BkColor = 0x00123456;
    sent.FontName = "Courier New";
    sent.Bold = !sent.Bold;
    sent.VCenter = !sent.VCenter;
    // The assertion on BkColor shows the received values reached the globals, so a file without
    // them means the end did not write them.
    ASSERT_TRUE(ApplyReceivedState(sent, globals, &projection->Logic(), {}));
    ASSERT_EQ(globals.GetBkColor(), 0x00123456);

    // CloseProgram is queued with a zero-delay timer so it runs inside the event loop that exec
    // starts. A normal end returns 0, while the watchdog's exit code 7 makes the EXPECT fail.
    QTimer::singleShot(0, form.get(), [this] { form->CloseProgram(); });
    QTimer watchdog; // a close that never ends the program fails here instead of hanging
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(7); });
    watchdog.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
    // If nothing was written at OK either, both sides are empty strings.
    if (!c.writtenAtEnd) {
        EXPECT_EQ(TempDir::exists(file) ? TempDir::read(file) : "", atOk) << "the end wrote nothing";
    } else {
        // A fresh tGlobals reads the file back, so the check sees what was stored and not what is
        // held in memory.
        tGlobals stored;
        stored.SetRegistryFile(file);
        ASSERT_TRUE(stored.LoadFromRegistry());
        EXPECT_EQ(stored.Profiles()[0].BkColor, 0x00123456) << "the end wrote the settings";
    }
    if (!c.writtenAtOk)
        return;
    // A start as a projector PC must take the network link confirmed at OK from the file.
    tGlobals next; // the next start with "/VETITO"
    next.SetRegistryFile(file);
    next.StartAs(PcRole::Projector);
    ASSERT_TRUE(next.LoadFromRegistry());
    EXPECT_TRUE(next.GetHasNet());
    EXPECT_FALSE(next.GetNetOnIP());
    EXPECT_EQ(next.GetNetDir(), folder);
    if (!c.writtenAtEnd) {
        EXPECT_NE(next.Profiles()[0].BkColor, 0x00123456) << "the controller's values stayed out of its profile";
    }
}

// Five cases: a copy started as a projector PC writes nothing at OK. A copy made a projector PC
// writes at OK but not at the end. Only the copy started and kept stand-alone writes at both
// points. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    uMainSetup, uMainSetupStartRole,
    ::testing::Values(
        tStartRoleCase{"StartedAsProjectorMadeStandAlone", PcRole::Projector, "ModeBtn0", false, false},
        tStartRoleCase{"StartedStandAloneMadeProjector", PcRole::StandAlone, "ModeBtn2", true, false},
        tStartRoleCase{"StartedAsControllerMadeProjector", PcRole::Controller, "ModeBtn2", true, false},
        tStartRoleCase{"StartedAsProjectorKeptAsOne", PcRole::Projector, "ModeBtn2", false, false},
        tStartRoleCase{"StartedStandAloneKeptStandAlone", PcRole::StandAlone, "ModeBtn0", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
