// The verse editor in a real X session: keys typed with xdotool reach the key map (Ctrl shortcuts, Enter inside
// the box), and a screenshot of the screen shows the style marks, chord frames and a notation segment. On the
// offscreen platform the test runs itself again under an Xvfb of its own.
#include "editors/uEditorForm.h"

#include "display/uKottazoGlyphs.h"
#include "store/uTxTar.h"
#include "tests/support/XScreen.h"
#include "tests/support/XvfbRun.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char *const kTestName = "uEditorFormX11.KeysAndScreenshotInX";

bool Run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

void KeysAndScreenshot()
{
    LoadNotationGlyphs();
    tEditorForm form;
    form.SetEditFont("DejaVu Sans");
    tLiteral text;
    text.Lines = {"\\Bvastag\\b \\Időlt\\i \\Ualáhúzott\\u \\Sáthúzott\\s",
                  "\\GC;Ma \\GAm;ör\\(ven\\)dez\\-zünk\\ \\_mind\\.együtt", "\\K-52g4a4h4c;Dicsőség"};
    form.Load(text);
    form.move(20, 20);
    form.resize(760, 360);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLoadedWaitMs));
    ASSERT_TRUE(Run("setxkbmap", {"-layout", "us"}));
    ASSERT_TRUE(Run("xdotool", {"windowfocus", "--sync", QString::number(form.winId())}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kLoadedWaitMs));
    QWidget *box = form.findChild<QWidget *>("EditBox");
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, kLoadedWaitMs));

    // A line typed at the end, its word made bold with Ctrl+B, then Enter (the window stays open).
    ASSERT_TRUE(Run("xdotool", {"key", "ctrl+End"}));
    ASSERT_TRUE(Run("xdotool", {"type", "--delay", "20", "Amen"}));
    ASSERT_TRUE(Run("xdotool", {"key", "ctrl+shift+Left", "ctrl+b", "End", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Logic().LineCount() == 5; }, kLoadedWaitMs))
        << form.Logic().LineCount();
    EXPECT_TRUE(form.isVisible()) << "Enter stays in the box";
    form.Logic().SetCaret(0, 0, false);
    EXPECT_TRUE(Screenshot("editor-xvfb.png")) << "the screenshot is not empty";
    tLiteral stored;
    form.Store(stored);
    EXPECT_EQ(stored.Lines.back(), "\\BAmen\\b");
    FreeNotationGlyphs();
}

} // namespace

TEST(uEditorFormX11, KeysAndScreenshotInX)
{
    RunInXSession(kTestName, KeysAndScreenshot, [](const QString &name) { return RunTestUnderXvfb(name); });
}
