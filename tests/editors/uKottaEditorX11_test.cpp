// The notation editor's digit shortcuts with real X key events: on the offscreen platform the test starts its own
// Xvfb on a free display, runs itself there and stops the server by its process id; on X it types with xdotool
// under a US and a Hungarian layout.
#include "editors/uKottaEditor.h"

#include "tests/support/XvfbRun.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char *const kTestName = "uKottaEditorX11.ShiftedDigitsFromXdotool";

// The time signatures of the shifted digits, in the order typed below.
const char *const kKeys[] = {"shift+4",      "shift+2",      "shift+3",      "shift+8",     "shift+6",
                             "ctrl+shift+2", "ctrl+shift+3", "ctrl+shift+5", "ctrl+shift+6"};
constexpr const char *kTokens = "u4u2u3U6U8U2U3u5u6";

bool Run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

void TypeUnder(tKottaForm &form, const char *layout, const std::string &expected)
{
    ASSERT_TRUE(Run("setxkbmap", {"-layout", layout}));
    const QString window = QString::number(form.winId());
    ASSERT_TRUE(Run("xdotool", {"windowfocus", "--sync", window}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kLoadedWaitMs));
    for (const char *key : kKeys)
        ASSERT_TRUE(Run("xdotool", {"key", key}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Line() == expected; }, kLoadedWaitMs))
        << layout << ": " << form.Line();
}

// In the X session: the window on an empty line, typed at under both layouts.
void TypeInTheWindow()
{
    LoadNotationGlyphs();
    tKottaForm form;
    form.Load("", QFont("DejaVu Sans", 14));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLoadedWaitMs));
    TypeUnder(form, "us", std::string("\t-5") + kTokens);
    TypeUnder(form, "hu", std::string("\t-5") + kTokens + kTokens);
    QDir().mkpath(QDir::temp().filePath("lumora-kotta"));
    form.grab().save(QDir::temp().filePath("lumora-kotta/editor-x11.png"));
    FreeNotationGlyphs();
}

} // namespace

TEST(uKottaEditorX11, ShiftedDigitsFromXdotool)
{
    RunInXSession(kTestName, TypeInTheWindow, [](const QString &name) { return RunTestUnderXvfb(name); });
}
