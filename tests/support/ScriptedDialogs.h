#pragma once
// Runs the program's modal dialogs from a script: each dialog the code runs is shown (not modally), recorded and
// handed to the next step, which works its controls as an operator would and closes it. No test waits in a modal
// loop; a dialog the script does not expect is cancelled and fails the test.

#include "platform/gui/uDialogRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ScriptedDialogs {
public:
    using tStep = std::function<void(QDialog &)>;

    std::deque<tStep> steps;
    // objectName and caption of every dialog run, in order.
    std::vector<std::string> seen;

    ScriptedDialogs()
        : m_scope([this](QDialog &dialog) { return Run(dialog); })
    {
    }

    static void Click(QDialog &dialog, const char *name)
    {
        auto *button = dialog.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Types text into the named edit one key at a time (any character, not only the ASCII ones QTest knows).
    static void Type(QDialog &dialog, const char *name, const QString &text)
    {
        auto *edit = dialog.findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name;
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &release);
        }
    }

    // A double-click on a row of a list, as the mouse sends it (a click first, so the view knows the row).
    static void DoubleClickRow(QListWidget *list, int row)
    {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

private:
    int Run(QDialog &dialog)
    {
        seen.push_back(dialog.objectName().toStdString() + " " + dialog.windowTitle().toStdString());
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (steps.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << seen.back();
            return QDialog::Rejected;
        }
        const tStep step = std::move(steps.front());
        steps.pop_front();
        step(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }

    tDialogRunnerScope m_scope;
};
