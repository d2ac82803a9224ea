/*
 * Drives the guitar chord dialog through its own widgets, which are looked up by object name, and
 * compares the chord record it returns. Run queues the driving steps on a zero-delay timer so that
 * they run inside the modal loop Execute starts. Execute then reports whether the dialog was
 * accepted and writes the edited record back into its argument. Chord() reads the record the lists
 * currently describe, so tests can check it between clicks without closing the dialog.
 */
#include "editors/uAkkordForm.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The lookups run after Form is built, because members initialise in declaration order. A missing
// name leaves a null pointer, which ListsHoldTheirItems checks before any use.
struct tAkkordDialog {
    tAkkordForm Form;
    QListWidget *Akkord = Form.findChild<QListWidget *>("AkkordLst");
    QListWidget *Mod = Form.findChild<QListWidget *>("ModLst");
    QListWidget *Bass = Form.findChild<QListWidget *>("BassLst");
    QRadioButton *Dur = Form.findChild<QRadioButton *>("DurBtn");
    QRadioButton *Moll = Form.findChild<QRadioButton *>("MollBtn");
    QPushButton *Fix = Form.findChild<QPushButton *>("FixBtn");
    QPushButton *Cancel = Form.findChild<QPushButton *>("CancelBtn");

    // Clicks a row the way the operator does.
    static void Click(QListWidget *list, int row)
    {
        // The list is scrolled first, since visualItemRect of a row outside the viewport would
        // give a point the click cannot reach.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    static void ClickRadio(QRadioButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); // on its circle
    }
    // Runs the modal dialog on chord while drive operates it; the result of Execute.
    bool Run(tAkkordRec &chord, const std::function<void()> &drive)
    {
        // Posted before Execute and run once Execute's event loop processes events. Form is the
        // context object, so the call is dropped if Form is gone by then.
        QTimer::singleShot(0, &Form, drive);
        return Form.Execute(chord);
    }
};

TEST(AkkordForm, ListsHoldTheirItems)
{
    tAkkordDialog d;
    ASSERT_TRUE(d.Akkord && d.Mod && d.Bass && d.Dur && d.Moll && d.Fix && d.Cancel);
    EXPECT_EQ(d.Akkord->count(), 21);
    EXPECT_EQ(d.Bass->count(), 22);
    EXPECT_EQ(d.Bass->item(0)->text(), "(nincs)");
    ASSERT_EQ(d.Mod->count(), 35);
    EXPECT_EQ(d.Mod->item(0)->text(), "(nincs)");
    EXPECT_EQ(d.Mod->item(5)->text(), "o/7");
    EXPECT_EQ(d.Mod->item(34)->text(), "4/9+");
    EXPECT_EQ(d.Form.windowTitle(), "Gitár-akkord megadása");
    // 19 is the bass row that BGivesHFlatAndHGivesH clicks to get a bass of 0x27.
    EXPECT_EQ(CodeIndex(0x27), 19);
    EXPECT_EQ(CodeIndex(0x31), 0);
}

TEST(AkkordForm, EmptyChordStartsAsCMajor)
{
    tAkkordDialog d;
    tAkkordRec chord;
    EXPECT_TRUE(d.Run(chord, [&] {
        EXPECT_EQ(d.Akkord->currentItem()->text(), "C");
        EXPECT_TRUE(d.Dur->isChecked());
        EXPECT_EQ(d.Mod->currentRow(), 0);
        EXPECT_EQ(d.Bass->currentItem()->text(), "(nincs)");
        QTest::mouseClick(d.Fix, Qt::LeftButton);
    }));
    // An empty record comes back as the values the dialog opens on, once Fix accepts them
    // unchanged.
    EXPECT_EQ(chord, (tAkkordRec{0x01, 0, 0}));
}

TEST(AkkordForm, OpensOnAChordAndReturnsTheEditedRecord)
{
    tAkkordDialog d;
    tAkkordRec chord;
    ASSERT_TRUE(ParseAkkord("F+m7/A", chord));
    EXPECT_TRUE(d.Run(chord, [&] {
        EXPECT_EQ(d.Akkord->currentItem()->text(), "Fis");
        EXPECT_TRUE(d.Moll->isChecked());
        EXPECT_EQ(d.Mod->currentItem()->text(), "7");
        EXPECT_EQ(d.Bass->currentItem()->text(), "A");
        // The comments name the row texts. Chord() reflects the three clicks at once, before the
        // dialog is closed.
        d.Click(d.Akkord, 17); // Ais
        d.Click(d.Mod, 11);    // 7/9
        d.Click(d.Bass, 19);   // B
        EXPECT_EQ(AkkordToStr(d.Form.Chord()), "A+m79/H-");
        const QImage shot = d.Form.grab().toImage();
        // Looked at by hand; kept out of the build folder the tests run in.
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-editor");
        QDir().mkpath(folder);
        shot.save(folder + "/akkordform.png");
        // A fully transparent black pixel reads as 0, so a nonzero value shows that the grab
        // painted the top of the form.
        EXPECT_NE(shot.pixel(shot.width() / 2, 5), 0u);
        // The result must match what Chord() showed, just as if Fix had been clicked.
        QTest::keyClick(&d.Form, Qt::Key_Return); // the default button
    }));
    EXPECT_EQ(AkkordToStr(chord), "A+m79/H-");
}

TEST(AkkordForm, BGivesHFlatAndHGivesH)
{
    tAkkordDialog d;
    // Load without Execute sets the lists up outside any modal loop, so clicks change Chord()
    // directly.
    d.Form.Load({});
    d.Click(d.Akkord, 18);
    EXPECT_EQ(d.Form.Chord().Root, 0x27);
    d.Click(d.Akkord, 19);
    EXPECT_EQ(d.Form.Chord().Root, 0x07);
    d.Click(d.Bass, 19);
    EXPECT_EQ(d.Form.Chord().Bass, 0x27);
}

TEST(AkkordForm, MinorWithADisallowedModifierGivesMajor)
{
    tAkkordDialog d;
    tAkkordRec chord{0x02, 0, 0}; // D
    EXPECT_TRUE(d.Run(chord, [&] {
        d.ClickRadio(d.Moll);
        EXPECT_EQ(AkkordToStr(d.Form.Chord()), "Dm");
        d.Click(d.Mod, 1); // "+": augmented, not for minor
        // Choosing this modifier while minor is checked gives a major chord; the same text comes
        // back after Fix.
        EXPECT_EQ(AkkordToStr(d.Form.Chord()), "D#");
        QTest::mouseClick(d.Fix, Qt::LeftButton);
    }));
    EXPECT_EQ(AkkordToStr(chord), "D#");
}

TEST(AkkordForm, CancelLeavesTheChord)
{
    tAkkordDialog d;
    tAkkordRec chord{0x03, 0x05, 3};
    // Execute returns false and the caller's record stays as it was, even though the root list was
    // clicked before Cancel.
    EXPECT_FALSE(d.Run(chord, [&] {
        d.Click(d.Akkord, 0);
        QTest::mouseClick(d.Cancel, Qt::LeftButton);
    }));
    EXPECT_EQ(chord, (tAkkordRec{0x03, 0x05, 3}));
}

// A root the lists cannot show (sharp and flat at once) leaves the root list without a selection; the other
// lists still change the chord, which keeps its root.
TEST(AkkordForm, WithNoRootSelectedTheChordKeepsItsRoot)
{
    tAkkordDialog d;
    tAkkordRec chord{0x31, 0, 0};
    EXPECT_TRUE(d.Run(chord, [&] {
        EXPECT_EQ(d.Akkord->currentRow(), -1);
        d.ClickRadio(d.Moll);
        d.Click(d.Bass, 13); // G
        QTest::mouseClick(d.Fix, Qt::LeftButton);
    }));
    // The root field keeps its loaded value. Only the minor choice and the bass change the record,
    // and it still counts as non-empty.
    EXPECT_EQ(chord, (tAkkordRec{0x71, 0x05, 0}));
    EXPECT_FALSE(chord.IsEmpty());
}

} // namespace
