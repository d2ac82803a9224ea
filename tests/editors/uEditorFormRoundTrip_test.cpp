// The verse editor window driven by its keys around notation segments and styles that run over a line end: undo
// gives back the lines byte for byte, copy and paste keep the look of the text after the paste, and OK stores
// what the projection showed.
#include "editors/uEditorForm.h"

#include "display/uKottazoGlyphs.h"
#include "store/uMarkup.h"
#include "store/uTxTar.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

struct tKey {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = {};
};

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;

class EditorFormRoundTrip : public ::testing::Test {
protected:
    std::unique_ptr<tEditorForm> form;

    void SetUp() override
    {
        LoadNotationGlyphs();
        form = std::make_unique<tEditorForm>();
        form->SetEditFont("DejaVu Sans");
    }
    void TearDown() override
    {
        form.reset();
        FreeNotationGlyphs();
    }
    void Open(const Lines &stored)
    {
        tLiteral text;
        text.Lines = stored;
        form->Load(text);
        form->show();
        QCoreApplication::processEvents();
        form->findChild<QWidget *>("EditBox")->setFocus();
        form->Logic().SetCaret(0, 0, false);
    }
    void Press(const std::vector<tKey> &keys)
    {
        QWidget *box = form->findChild<QWidget *>("EditBox");
        for (const tKey &k : keys) {
            if (!k.text.isEmpty())
                QTest::keyClicks(box, k.text);
            else
                QTest::keyClick(box, static_cast<Qt::Key>(k.key), k.mods);
            QCoreApplication::processEvents();
        }
    }
    // What OK stores.
    Lines Stored()
    {
        tLiteral text;
        form->Store(text);
        return text.Lines.to_vector();
    }
};

const tKey Undo{Qt::Key_Z, Ctrl};

// Each case: the keys edit the text, and the Undo presses after them give back the lines as they were loaded.
TEST_F(EditorFormRoundTrip, UndoGivesBackTheLinesByteForByte)
{
    const struct {
        const char *name;
        Lines stored;
        std::vector<tKey> edit;
        Lines edited;
    } cases[] = {
        {"typing after a segment at the line end",
         {"Amen \\K2c 4d;"},
         {{Qt::Key_End}, {0, {}, "x"}},
         {"Amen \\K2c 4d;x"}},
        {"the lyric after a segment deleted",
         {"Amen \\K2c 4d;v"},
         {{Qt::Key_End}, {Qt::Key_Left, Shift}, {Qt::Key_Delete}},
         {"Amen \\K2c 4d;"}},
        {"typing between two segments",
         {"\\K2c 4d;\\K4e;"},
         {{Qt::Key_Right}, {0, {}, "x"}},
         {"\\K2c 4d;x\\K4e;"}},
        {"a deletion over a bold line end",
         {"\\Bab", "cd\\b", "e"},
         {{Qt::Key_Right}, {Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}, {Qt::Key_Delete}},
         {"\\Bad\\b", "e"}},
    };
    for (const auto &c : cases) {
        Open(c.stored);
        Press(c.edit);
        EXPECT_EQ(Stored(), c.edited) << c.name;
        for (int presses = 0; form->Logic().CanUndo() && presses < 20; ++presses)
            Press({Undo});
        Lines decoded;
        for (const std::string &s : c.stored)
            decoded.push_back(DecodeMarkup(s));
        EXPECT_EQ(form->Logic().Lines(), decoded) << c.name;
        EXPECT_EQ(Stored(), c.stored) << c.name;
    }
}

// The text after pasted lines keeps the look the projection gave it: the bold of the pasted lines is closed again.
TEST_F(EditorFormRoundTrip, PastedBoldOverALineEndLeavesTheRestPlain)
{
    Open({"\\Ba", "b\\b"});
    Press({{Qt::Key_A, Ctrl}, {Qt::Key_C, Ctrl}});
    Open({"xy"});
    Press({{Qt::Key_Right}, {Qt::Key_V, Ctrl}});
    EXPECT_EQ(Stored(), (Lines{"x\\Ba", "\\Bb\\by"}));
    Press({Undo, Undo});
    EXPECT_EQ(Stored(), Lines{"xy"});
}

// OK keeps a code that closes a style running over a line end: without it the projection would show what follows
// in that style.
TEST_F(EditorFormRoundTrip, OkKeepsTheCodeThatClosesAStyleOverALineEnd)
{
    const Lines stored = {"\\Bab", "cd\\b", "e", "\\I\\Bf", "g\\i\\b"};
    Open(stored);
    EXPECT_EQ(Stored(), stored);
}

} // namespace
