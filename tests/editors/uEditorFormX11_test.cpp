// The verse editor in a real X session: keys typed with xdotool reach the key map (Ctrl shortcuts, Enter inside
// the box), and a screenshot of the screen shows the style marks, chord frames and a notation segment. On the
// offscreen platform the test runs itself again under an Xvfb of its own.
#include "editors/uEditorForm.h"

#include "display/uKottazoGlyphs.h"
#include "store/uTxTar.h"
#include "tests/support/XvfbRun.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char *const kTestName = "uEditorFormX11.KeysAndScreenshotInX";

bool Run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

// Distinct colours in a picture: a blank or one-colour screen has one or two.
int Colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(Run("setxkbmap", {"-layout", "us"}));
    ASSERT_TRUE(Run("xdotool", {"windowfocus", "--sync", QString::number(form.winId())}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QWidget *box = form.findChild<QWidget *>("EditBox");
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));

    // A line typed at the end, its word made bold with Ctrl+B, then Enter (the window stays open).
    ASSERT_TRUE(Run("xdotool", {"key", "ctrl+End"}));
    ASSERT_TRUE(Run("xdotool", {"type", "--delay", "20", "Amen"}));
    ASSERT_TRUE(Run("xdotool", {"key", "ctrl+shift+Left", "ctrl+b", "End", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Logic().LineCount() == 5; }, 10000))
        << form.Logic().LineCount();
    EXPECT_TRUE(form.isVisible()) << "Enter stays in the box";
    form.Logic().SetCaret(0, 0, false);
    QTest::qWait(200);

    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-editor");
    QDir().mkpath(folder);
    const QString file = folder + "/editor-xvfb.png";
    ASSERT_TRUE(Run("import", {"-window", "root", file}));
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(Colours(shot), 8) << "the screenshot is not empty";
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
