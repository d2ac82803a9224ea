// The verse editor opened from the main window: a projected verse edited with keys, a chord, a symbol and a
// notation line, and the settings that travel with the editor.
#include "tests/app/MainFormFixture.h"

#include "display/uKottazoGlyphs.h"
#include "display/uProjektedFrame.h"
#include "editors/uEditorForm.h"
#include "editors/uKottaEditor.h"
#include "editors/uSymbolForm.h"
#include "tests/support/ScriptedDialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

// The fixture puts one two-line verse of a one-song store into the song order and shows it.
// Notation glyphs are loaded before the base setup and freed after the base teardown.
class uMainEditVerse : public MainFormFixture {
protected:
    ScriptedDialogs dialogs;
    // A member, so the store and the verse pointed into it live for the whole test.
    tKotet store;
    tVersszak *verse = nullptr;

    void SetUp() override
    {
        LoadNotationGlyphs();
        MainFormFixture::SetUp();
        auto *song = new tVers("Ó, jöjj");
        // Store is set before the song is handed to the store's list.
        song->Store = &store;
        store.AddVers(std::unique_ptr<tVers>(song));
        verse = song->AddVersszak(std::make_unique<tVersszak>());
        verse->Name = "1.";
        verse->Lines = {"Ó, jöjj, ó, jöjj", "Üdvözítő"};
        form->DiaLst().Items().Add(verse);
        form->Tabs().SaveTabState();
        // Followed by processing events so the projection has a current item before the tests read
        // it.
        form->ShowDia(0);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        MainFormFixture::TearDown();
        FreeNotationGlyphs();
    }
    // Gives nullptr when nothing is projected or the current item is not a literal.
    const tLiteralBase *Projected() const
    {
        return dynamic_cast<const tLiteralBase *>(projection->Logic().CurrentItem());
    }
    // Events are processed after each key because a key can queue the opening of a dialog. The
    // step for that dialog must already be queued before the key is sent.
    static void Key(QWidget *box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(box, key, mods);
        QCoreApplication::processEvents(); // the dialog buttons the key queued
    }
};

} // namespace

TEST_F(uMainEditVerse, EditedVerseChangesTheProjectedSlide)
{
    ASSERT_NE(Projected(), nullptr);
    EXPECT_EQ(Projected()->Lines, verse->Lines);
    projection->Logic().SetProjecting(true);
    // copy() takes a deep snapshot of the back buffer, so the later comparison is not made against
    // shared image data.
    const QImage before = projection->Logic().Frame().BackBuffer().copy();

    // The editor: keys at the end of the first line, a chord before "Üdvözítő", a quick symbol from the picker
    // and a notation line.
    dialogs.steps.push_back([this](QDialog &editor) {
        QWidget *box = editor.findChild<QWidget *>("EditBox");
        Key(box, Qt::Key_End);
        QTest::keyClicks(box, "!");
        Key(box, Qt::Key_Down);
        Key(box, Qt::Key_Home);
        // Pushed to the front because the editor's own step has already been taken. The chord
        // dialog opened by Ctrl+G must find its step next.
        dialogs.steps.push_front([](QDialog &chord) {
            auto *roots = chord.findChild<QListWidget *>("AkkordLst");
            QTest::mouseClick(roots->viewport(), Qt::LeftButton, {},
                              roots->visualItemRect(roots->item(15)).center()); // "A"
            auto *minor = chord.findChild<QRadioButton *>("MollBtn");
            QTest::mouseClick(minor, Qt::LeftButton, {}, QPoint(8, minor->height() / 2)); // on its circle
            ScriptedDialogs::Click(chord, "FixBtn");
        });
        // The chord dialog's result goes in at the start of the second line, which gives the
        // chord-prefixed second line checked below.
        Key(box, Qt::Key_G, Qt::ControlModifier);
        Key(box, Qt::Key_End);
        dialogs.steps.push_front([](QDialog &picker) {
            QTest::mouseDClick(picker.findChild<QLabel *>("Fix9"), Qt::LeftButton); // "…"
        });
        // The picker's double-clicked symbol is added at the end of the second line. Return and
        // "Ámen" then start a third line.
        Key(box, Qt::Key_S, Qt::ControlModifier);
        Key(box, Qt::Key_Return);
        QTest::keyClicks(box, "Ámen");
        dialogs.steps.push_front([](QDialog &notation) {
            ScriptedDialogs::Click(notation, "Hang4Btn");
            ScriptedDialogs::Click(notation, "Hang4Btn");
            ScriptedDialogs::Click(notation, "OKBtn");
        });
        Key(box, Qt::Key_K, Qt::ControlModifier);
        ScriptedDialogs::Click(editor, "OkBtn");
    });
    // True means the editor closed with OK.
    ASSERT_TRUE(form->EditVerse(*verse, "DejaVu Sans"));
    ASSERT_TRUE(dialogs.steps.empty());
    ASSERT_EQ(verse->Lines.size(), 3u);
    EXPECT_EQ(verse->Lines[0], "Ó, jöjj, ó, jöjj!");
    EXPECT_EQ(verse->Lines[1], "\\GAm;Üdvözítő…");
    // The notation dialog's output begins the third line, and the typed text stays on it.
    EXPECT_EQ(verse->Lines[2].rfind("\\K", 0), 0u) << verse->Lines[2];
    EXPECT_NE(verse->Lines[2].find("Ámen"), std::string::npos) << verse->Lines[2];

    // The projection shows the edited verse.
    QCoreApplication::processEvents();
    ASSERT_NE(Projected(), nullptr);
    EXPECT_EQ(Projected()->Lines, verse->Lines);
    // A changed back buffer shows that the slide was redrawn with the new lines.
    EXPECT_NE(projection->Logic().Frame().BackBuffer(), before);
}

TEST_F(uMainEditVerse, EditorPlaceAndQuickSymbolsTravelWithTheSettings)
{
    // A 600 by 400 rectangle that is not maximised, so the editor must open at exactly that size.
    globals.Windows().EditorRect = {30, 40, 630, 440};
    globals.Windows().EditorMax = false;
    // Marks the first profile quick symbol so the editor can be shown to use the profile's table.
    globals.Symbols()[0] = 'x';
    dialogs.steps.push_back([](QDialog &editor) {
        EXPECT_EQ(editor.size(), QSize(600, 400));
        EXPECT_EQ(QuickSymbols()[0], 'x') << "the profile's quick symbols";
        // A quick symbol changed in the picker goes back to the profile.
        QWidget *box = editor.findChild<QWidget *>("EditBox");
        editor.resize(620, 420);
        QTest::keyClick(box, Qt::Key_1, Qt::ControlModifier);
        ScriptedDialogs::Click(editor, "CancelBtn");
    });
    // False on Cancel, yet the window size of 620 by 420 is written back to the settings.
    EXPECT_FALSE(form->EditVerse(*verse, "DejaVu Sans"));
    EXPECT_EQ(verse->Lines[0], "Ó, jöjj, ó, jöjj") << "cancel leaves the verse";
    const tRect r = globals.Windows().EditorRect;
    EXPECT_EQ(r.Right - r.Left, 620);
    EXPECT_EQ(r.Bottom - r.Top, 420);

    // A quick symbol replaced in the picker goes back to the profile, also when the editor is cancelled.
    dialogs.steps.push_back([this](QDialog &editor) {
        dialogs.steps.push_front([](QDialog &picker) {
            QTest::mouseClick(picker.findChild<QLabel *>("Fix1"), Qt::LeftButton);
            ScriptedDialogs::Click(picker, "Ena5");
            ScriptedDialogs::Click(picker, "ModBtn");
            ScriptedDialogs::Click(picker, "CancelBtn");
        });
        Key(editor.findChild<QWidget *>("EditBox"), Qt::Key_S, Qt::ControlModifier);
        ScriptedDialogs::Click(editor, "CancelBtn");
    });
    EXPECT_FALSE(form->EditVerse(*verse, "DejaVu Sans"));
    // The profile's table is read after both the picker and the editor were cancelled.
    EXPECT_EQ(globals.Symbols()[4], 'x');
}
