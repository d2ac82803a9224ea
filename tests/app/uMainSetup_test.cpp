// The settings button opens the settings dialog, which the window keeps from one use to the next.
#include "app/uMain.h"

#include "app/uAddOne.h"
#include "store/uTxTar.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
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

TEST_F(uMainSetup, AFunctionKeyGetsItsItemFromASlideChooserOfItsOwn)
{
    ScriptedDialogs dialogs;
    std::vector<QObject *> chooserParents;
    const auto fxBtnOn = [&](QDialog &d, int row) {
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(3);
        d.findChild<QListWidget *>("FxLst")->setCurrentRow(row);
        d.findChild<QPushButton *>("FxBtn")->click();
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
        ui.ui.fileAnswers.push_back({dir.write("betlehem.png", "png")});
        ScriptedDialogs::Click(chooser, "AddPicBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) { // F3: cancelled
        chooserParents.push_back(chooser.parent());
        ScriptedDialogs::Click(chooser, "CancelBtn");
    });
    dialogs.steps.push_back([&](QDialog &chooser) { // F2 again: the picture is offered and kept
        chooserParents.push_back(chooser.parent());
        EXPECT_TRUE(chooser.findChild<QPushButton *>("DelBtn")->isVisible());
        ScriptedDialogs::Click(chooser, "CancelBtn");
    });
    form->RunSetup();

    ASSERT_EQ(dialogs.seen.size(), 4u);
    EXPECT_EQ(dialogs.seen[1].rfind("AddOneForm", 0), 0u) << dialogs.seen[1];
    for (QObject *parent : chooserParents)
        EXPECT_EQ(parent->objectName(), "SetupForm") << "the settings dialog's own chooser, not the main window's";
    const auto *picture = dynamic_cast<const tKep *>(globals.GetFxx(2).get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Name, dir.path("betlehem.png"));
    EXPECT_EQ(globals.GetFxx(3), nullptr);
}

} // namespace
