#include "platform/gui/uDialogRunner.h"

#include <QDialog>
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
