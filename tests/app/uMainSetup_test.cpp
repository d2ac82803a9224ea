// The settings button opens the settings dialog, which the window keeps from one use to the next.
#include "app/uMain.h"

#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QPushButton>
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

} // namespace
