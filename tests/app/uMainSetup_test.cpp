// The settings button opens the settings dialog, which the window keeps from one use to the next.
#include "app/uMain.h"

#include "links/uMQTT_IO.h"
#include "setup/uSetupFormKeys.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

namespace {

using uMainSetup = MainFormFixture;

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

    ASSERT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(dialogs.seen[0].rfind("SetupForm Beállítások \u2013 ", 0), 0u) << dialogs.seen[0];
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->parent(), form.get());
}

TEST_F(uMainSetup, ACapturedCtrlShiftF5FiresItsCommandInTheMainWindow)
{
    globals.SetProfilIndex(0);
    SetRows({"Első", "Második", "Harmadik"});
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ShowDia(0);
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
        dialogs.steps.push_front([](QDialog &capture) {
            QTest::keyPress(&capture, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyPress(&capture, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(&capture, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
            ScriptedDialogs::Click(capture, "BitBtn1");
        });
        QTest::mouseClick(page->CaptureBtn(4 + 4), Qt::LeftButton); // "Következő dia", the fourth combination
        EXPECT_EQ(page->KeyBox(8)->currentText(), "F5");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    QTest::mouseClick(form->findChild<QPushButton *>("SetupBtn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(globals.HotKeys().GetHotKey(2, 4), (tHotKey{KeyMod::Down, KeyMod::Down, KeyMod::Up, 116}));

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
    globals.SetMqttU(tGlobals::ScrambleStr("kantor"));
    globals.SetMqttP(tGlobals::ScrambleStr("Jelszo12"));
    tMQTT_IO io(globals);
    form->SetBroker(&io);
    ASSERT_FALSE(io.Stopped());

    ScriptedDialogs dialogs;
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
    form->SetBroker(nullptr);
}

TEST_F(uMainSetup, TheDraggedListLimitsAreKept)
{
    globals.SetProfilIndex(0);
    SetRows({"Első", "Második", "Harmadik"});
    form->show();
    ASSERT_TRUE(form->DiaLst().isVisible());
    ASSERT_GT(globals.GetUseLstLimit(), 1);
    form->DiaLst().Logic().SetLstLimit1(33);
    form->DiaLst().Logic().SetLstLimit2(77);
    ScriptedDialogs dialogs;
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    form->RunSetup();
    EXPECT_EQ(globals.GetLstLimit1(), 33);
    EXPECT_EQ(globals.GetLstLimit2(), 77);
    EXPECT_EQ(form->DiaLst().Logic().LstLimit1(), 33) << "the settings applied after OK keep them";
}

} // namespace
