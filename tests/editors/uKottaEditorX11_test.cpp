// The notation editor's digit shortcuts with real X key events: on the offscreen platform the test starts its own
// Xvfb on a free display, runs itself there and stops the server by its process id; on X it types with xdotool
// under a US and a Hungarian layout.
#include "editors/uKottaEditor.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const char *key : kKeys)
        ASSERT_TRUE(Run("xdotool", {"key", key}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Line() == expected; }, 10000))
        << layout << ": " << form.Line();
}

// In the X session: the window on an empty line, typed at under both layouts.
void TypeInTheWindow()
{
    LoadNotationGlyphs();
    tKottaForm form;
    form.Load("", QFont("DejaVu Sans", 14));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TypeUnder(form, "us", std::string("\t-5") + kTokens);
    TypeUnder(form, "hu", std::string("\t-5") + kTokens + kTokens);
    QDir().mkpath(QDir::temp().filePath("lumora-kotta"));
    form.grab().save(QDir::temp().filePath("lumora-kotta/editor-x11.png"));
    FreeNotationGlyphs();
}

// A display number no X server holds.
int FreeDisplay(int from)
{
    for (int n = from; n < from + 100; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return n;
    return -1;
}

} // namespace

TEST(uKottaEditorX11, ShiftedDigitsFromXdotool)
{
    if (QGuiApplication::platformName() == "xcb") {
        TypeInTheWindow();
        return;
    }
    // Start Xvfb; a display taken between the check and the start makes the server quit, and the next is tried.
    QProcess xvfb;
    int display = 90;
    for (int attempt = 0; attempt < 5; ++attempt, ++display) {
        display = FreeDisplay(display);
        ASSERT_GE(display, 0);
        xvfb.start("Xvfb", {QStringLiteral(":%1").arg(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        if (QTest::qWaitFor([&] { return QFile::exists(socket) || xvfb.state() == QProcess::NotRunning; }, 10000) &&
            xvfb.state() == QProcess::Running)
            break;
        xvfb.waitForFinished(1000);
    }
    ASSERT_EQ(xvfb.state(), QProcess::Running) << "no Xvfb";

    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1").arg(kTestName)});
    const bool finished = self.waitForFinished(120000);
    if (!finished)
        self.kill();
    const QByteArray output = self.readAll();

    xvfb.terminate(); // SIGTERM to the server's own pid
    EXPECT_TRUE(xvfb.waitForFinished(10000));

    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(self.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
