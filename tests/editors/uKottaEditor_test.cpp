/*
 * Drives the editor window, tKottaForm, through real Qt events: key presses sent to the focused
 * widget, clicks on named buttons, list activations and the system clipboard. Each test checks the
 * line that Line or Execute hands back. Open loads the line, shows and activates the window, and
 * requires the scroll panel to hold the focus, because Key delivers each press and release to
 * whatever widget has it. Modal Execute calls are driven by zero-delay timers that find the active
 * modal dialog once its loop runs. Screenshots under the temp directory are saved for viewing
 * only.
 */
#include "editors/uKottaEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// A verse line with notes under which its lyrics stand.
const std::string kSampleLine = "\tkGu4r42g2a[?r82h2c]?\nDi-csér-\t|1r22d\njük\t(f2c2h)f|.\naz U-rat";

QFont EditorFont() { return QFont("DejaVu Sans", 14); }

class uKottaEditor : public ::testing::Test {
protected:
    // Every test loads the glyphs and frees them again, as the window draws with them.
    void SetUp() override { LoadNotationGlyphs(); }
    void TearDown() override { FreeNotationGlyphs(); }

    // Opens the window on a line and waits until it has the keyboard.
    void Open(tKottaForm &form, const std::string &line)
    {
        form.Load(line, EditorFont());
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QCoreApplication::processEvents();
        // Key targets QApplication::focusWidget, so without this check later keys could reach a
        // toolbar button or a list.
        ASSERT_EQ(QApplication::focusWidget(), form.findChild<QWidget *>("ScrollPanel"));
    }
    // Sends a press and its release; scan 0 models a keyboard that reports no scan code, and text
    // is what the key would type.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, quint32 scan = 0,
                    const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, scan, 0, 0, text);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, scan, 0, 0, text);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    static void Click(tKottaForm &form, const char *name)
    {
        auto *button = form.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives paths under lumora-kotta in the temp directory; an empty name gives the directory
    // itself, which is created before anything is saved.
    static QString Shot(const char *name) { return QDir::temp().filePath(QStringLiteral("lumora-kotta/%1").arg(name)); }
};

} // namespace

// From the toolbar and the keys to the line the verse editor gets back.
TEST_F(uKottaEditor, EditsALineWithToolbarAndKeys)
{
    tKottaForm form;
    Open(form, "");
    EXPECT_EQ(form.windowTitle(), "Kotta-szerkesztő");
    Click(form, "Hang4Btn");
    Key(Qt::Key_Up);
    Key(Qt::Key_8, Qt::NoModifier, 0, "8");
    Key(Qt::Key_Dollar, Qt::ShiftModifier, 0, "$"); // Shift+4 on a keyboard that reports no scan code
    Click(form, "UV1Btn");
    Key(Qt::Key_4, Qt::NoModifier, 0, "4");
    Key(Qt::Key_B, Qt::NoModifier, 0, "b");
    EXPECT_EQ(form.findChild<QToolButton *>("UndoBtn")->isEnabled(), true);
    Click(form, "OKBtn");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Each control leaves its token in order: 2a, the eighth group, u4, the bar |1, and the last
    // quarter with its flat.
    EXPECT_EQ(form.Line(), "\t-52a[?r82a]?u4|1r4mb2a");
}

TEST_F(uKottaEditor, ExecuteReturnsTheEditedLineOrLeavesIt)
{
    // The timer fires once Execute has entered its modal loop, so the dialog is found as the
    // active modal widget; the key adds a quarter, then the named button closes the dialog.
    auto drive = [](const char *closeWith) {
        QTimer::singleShot(0, [closeWith] {
            auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            Key(Qt::Key_4, Qt::NoModifier, 13, "4");
            QTest::mouseClick(form->findChild<QPushButton *>(closeWith), Qt::LeftButton);
        });
    };
    std::string line = "Glo-ri-a";
    {
        tKottaForm form;
        drive("OKBtn");
        EXPECT_TRUE(form.Execute(line, EditorFont()));
    }
    // OK put the new note ahead of the lyrics that had been the whole line.
    EXPECT_EQ(line, "\t-52g\nGlo-ri-a");
    {
        tKottaForm form;
        drive("CancelBtn");
        EXPECT_FALSE(form.Execute(line, EditorFont()));
    }
    EXPECT_EQ(line, "\t-52g\nGlo-ri-a") << "cancel leaves the line";
}

// Opening a line and pressing OK writes it back as it came, also where the items would spell it otherwise.
TEST_F(uKottaEditor, OkWithoutAnEditGivesTheLineBackUnchanged)
{
    const std::string lines[] = {"\t(a2c(f2d)f\nGlo-ri-a", "\t[32c[52d]5\n", "\tr22c\nGlo", "a\x10" "b\x0f\t2c"};
    for (const std::string &line : lines) {
        // Set before each Execute so that it fires inside that dialog's loop; every pass needs its
        // own timer.
        QTimer::singleShot(0, [] {
            auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            QTest::mouseClick(form->findChild<QPushButton *>("OKBtn"), Qt::LeftButton);
        });
        std::string edited = line;
        tKottaForm form;
        EXPECT_TRUE(form.Execute(edited, EditorFont()));
        EXPECT_EQ(edited, line);
    }
}

// Key events as a Hungarian keyboard reports them: a shifted digit arrives as the symbol it types with the
// digit key's scan code; the keypad digits count as digits, but 3 and 5 of the keypad start no tuplet.
TEST_F(uKottaEditor, ShiftedDigitsOfAHungarianLayout)
{
    tKottaForm form;
    Open(form, "");
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    Key(Qt::Key_Exclam, Qt::ShiftModifier, 13, "!");    // Shift+4: 4/4
    Key(Qt::Key_QuoteDbl, Qt::ShiftModifier, 11, "\""); // Shift+2: 2/4
    Key(Qt::Key_Plus, Qt::ShiftModifier, 12, "+");      // Shift+3: 3/4
    Key(Qt::Key_ParenLeft, Qt::ShiftModifier, 17, "("); // Shift+8: 3/8
    Key(Qt::Key_Slash, Qt::ShiftModifier, 15, "/");     // Shift+6: 6/8
    Key(Qt::Key_QuoteDbl, cs, 11);                      // Ctrl+Shift+2: 2/2
    Key(Qt::Key_Percent, cs, 14);                       // Ctrl+Shift+5: 5/4
    Key(Qt::Key_6, Qt::ControlModifier, 15);            // Ctrl+6: a sixteenth rest
    Key(Qt::Key_4, Qt::KeypadModifier, 83, "4");        // keypad 4: a quarter
    Key(Qt::Key_3, Qt::KeypadModifier, 81, "3");        // keypad 3: nothing
    Key(Qt::Key_4, Qt::KeypadModifier, 83, "4");
    // Two Shift+Left select the two keypad quarters, which the main-row 3 then wraps in a triplet.
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_3, Qt::NoModifier, 12, "3"); // 3: a triplet over the two notes
    Click(form, "OKBtn");
    EXPECT_EQ(form.Line(), "\t-5u4u2u3U6U8U2u5s6[32g2g]3");
}

TEST_F(uKottaEditor, ListsAndStaffLines)
{
    tKottaForm form;
    Open(form, "\t2c\n");
    auto *elojegy = form.findChild<QComboBox *>("ElojegyLst");
    auto *keys = form.findChild<QComboBox *>("KeyCB");
    auto *lines = form.findChild<QComboBox *>("VonalCB");
    EXPECT_EQ(elojegy->currentText(), "- - - -");
    EXPECT_EQ(lines->currentText(), "5");
    // Moves the caret to the end of the line before the lists are used.
    Key(Qt::Key_End);
    Key(Qt::Key_Right);
    elojegy->setFocus();
    // This entry inserts nothing, so the line keeps its loaded spelling, yet the activation still
    // returns the focus to the scroll panel.
    elojegy->setCurrentIndex(7);
    emit elojegy->activated(7);
    EXPECT_EQ(form.Line(), "\t2c\n") << "\"- - - -\" inserts nothing: the line as it was";
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ScrollPanel");
    elojegy->setFocus();
    // Return in the list also hands the focus back to the panel.
    elojegy->setCurrentIndex(9);
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ScrollPanel");
    elojegy->setFocus();
    Key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ScrollPanel") << "Esc in the list goes back";
    // Only these two activations change the line: the header becomes -3 and the key and clef
    // tokens follow the note.
    keys->setCurrentIndex(2);
    emit keys->activated(2);
    lines->setCurrentIndex(2);
    emit lines->activated(2);
    EXPECT_EQ(form.Line(), "\t-32cE2k3") << "D major, an alto clef, three lines";
    EXPECT_TRUE(form.isVisible()) << "Esc in the list does not close the window";
}

TEST_F(uKottaEditor, CopyAndPasteThroughTheClipboard)
{
    tKottaForm form;
    Open(form, "\t2c2d\nab");
    // Right then Shift+Right selects 2d. Ctrl+C stores it under KottaMimeType as the four-byte
    // length 4, then -52d.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(KottaMimeType));
    EXPECT_EQ(data->data(KottaMimeType).toStdString(), "\x04\0\0\0-52d"s);
    // End, Tab into the lyrics row and two Rights put the caret after b, so the paste adds 2d
    // after the lyrics.
    Key(Qt::Key_End);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.Line(), "\t-52c2d\nab\t2d");

    // A second clipboard object watches the same system clipboard; plain text replaces the
    // notation format it reported.
    tQtKottaClipboard other;
    EXPECT_TRUE(other.HasNotation());
    QGuiApplication::clipboard()->setText("szöveg");
    EXPECT_FALSE(other.HasNotation()) << "the cached state follows the clipboard's change signal";
}

// The caret is painted from the editor's state on every paint: painting twice gives the same picture.
TEST_F(uKottaEditor, CaretIsPaintedFromState)
{
    tKottaForm form;
    Open(form, "\t2c\n");
    Key(Qt::Key_Right);
    auto *box = form.findChild<QWidget *>("DrawBox");
    // Two grabs must be equal, because the caret is drawn from state on every paint rather than
    // toggled.
    const QImage first = box->grab().toImage(), second = box->grab().toImage();
    EXPECT_EQ(first, second);
    const int x = form.Editor().State().CaretX;
    // The caret is two pixels wide at CaretX: black at x and x + 1, white again at x + 3.
    EXPECT_EQ(first.pixelColor(x, 2), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(x + 1, 2), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(x + 3, 2), QColor(Qt::white));
}

TEST_F(uKottaEditor, ResizingFollowsTheDrawingArea)
{
    tKottaForm form;
    Open(form, kSampleLine);
    form.resize(700, 600);
    auto *box = form.findChild<QWidget *>("DrawBox");
    // The line unit follows the drawing box, a third of its height once the resize is laid out.
    // The drawing must then match the box height and be at least 20 pixels wider than the
    // notation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Editor().LineUnit() == box->height() / 3; }));
    EXPECT_EQ(form.Drawing().height(), box->height());
    EXPECT_GE(form.Drawing().width(), form.Editor().State().NotationWidth + 20);
}

// Every control once on a line of notes, the window drawn before and after; the pictures are for looking at.
TEST_F(uKottaEditor, EveryControlOnceAndScreenshots)
{
    QDir().mkpath(Shot(""));
    tKottaForm form;
    Open(form, kSampleLine);
    QCoreApplication::processEvents();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    const QImage shot = form.grab().toImage();
    ASSERT_TRUE(shot.save(Shot("editor.png")));
    const QImage drawing = form.Drawing();
    int dark = 0;
    for (int x = 0; x < drawing.width(); ++x)
        dark += drawing.pixelColor(x, drawing.height() / 3).lightness() < 128;
    EXPECT_GT(dark, 5) << "the notes are drawn";

    std::vector<std::string> clicked;
    // Every tool button is enabled and clicked once. None may close the window, and their count
    // must equal the button table.
    for (QToolButton *b : form.findChildren<QToolButton *>()) {
        b->setEnabled(true);
        QTest::mouseClick(b, Qt::LeftButton);
        clicked.push_back(b->objectName().toStdString());
        EXPECT_TRUE(form.isVisible()) << clicked.back();
    }
    EXPECT_EQ(clicked.size(), KottaButtons().size());
    ASSERT_TRUE(form.grab().toImage().save(Shot("editor-after-every-button.png")));
    // TextToItems takes the staff-line count by reference, starting from 5; the final line must
    // still parse into items.
    int lines = 5;
    EXPECT_FALSE(TextToItems(form.Line(), lines).empty());
}
