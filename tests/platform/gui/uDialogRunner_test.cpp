#include "platform/gui/uDialogRunner.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

TEST(uDialogRunner, AnInstalledRunnerRunsTheDialogUntilItsScopeEnds)
{
    QDialog dialog;
    std::vector<QDialog *> ran;
    {
        tDialogRunnerScope outer([&](QDialog &d) {
            ran.push_back(&d);
            return int(QDialog::Rejected);
        });
        {
            tDialogRunnerScope inner([&](QDialog &d) {
                ran.push_back(&d);
                d.accept();
                return d.result();
            });
            EXPECT_EQ(RunDialog(dialog), QDialog::Accepted);
        }
        EXPECT_EQ(RunDialog(dialog), QDialog::Rejected) << "the outer runner is back";
    }
    EXPECT_EQ(ran, (std::vector<QDialog *>{&dialog, &dialog}));
}

namespace {

// A runner as the operator's dialog goes: it takes the keyboard while open, then closes.
int TakesTheKeysThenCloses(QDialog &dialog)
{
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.hide();
    return QDialog::Rejected;
}

} // namespace

// A dialog made without a parent leaves the keyboard nowhere when it closes (on the offscreen platform as on X
// without a window manager): the window it was opened from takes it back; a window that took it meanwhile keeps it.
TEST(uDialogRunner, AfterADialogTheWindowItWasOpenedFromHasTheKeys)
{
    QWidget opener;
    opener.setObjectName("Opener");
    opener.show();
    opener.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    QDialog dialog; // no parent
    {
        const tDialogRunnerScope runner(TakesTheKeysThenCloses);
        RunDialog(dialog);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &opener; }, 5000))
        << "the keyboard is with " << (QApplication::activeWindow() ? "another window" : "no window");

    QWidget other;
    {
        const tDialogRunnerScope runner([&](QDialog &d) {
            TakesTheKeysThenCloses(d);
            other.show();
            other.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
            return int(QDialog::Rejected);
        });
        RunDialog(dialog);
    }
    QTest::qWait(100); // nothing is to happen
    EXPECT_EQ(QApplication::activeWindow(), &other) << "the keyboard taken meanwhile stays";
}
