/*
 * Checks tDebugLog, whose static calls route Qt's message output. Start opens a file and appends
 * each later message to it, with a timestamp and a level letter. Stop ends the routing, and
 * QuietTerminal decides what still reaches the terminal. The second group of tests installs its
 * own handler before calling tDebugLog. It then records what tDebugLog passes on to the handler
 * that was in place before it.
 */
#include "app/uDebugLog.h"

#include "tests/support/TempDir.h"

#include <QDebug>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Messages from a second thread must land in the file as well as those from the main thread.
TEST(uDebugLog, WritesEachLogLineWithTimeAndLevel)
{
    TempDir dir;
    const std::string file = dir.path("debug.log");
    ASSERT_TRUE(tDebugLog::Start(file));
    qDebug() << "AppForm.OnActivate";
    qInfo("HTTP Client GET");
    // The thread is joined before Stop, so its line has been handed over while the log is still
    // open.
    std::thread([] { qDebug("NetThread#1 woke"); }).join();
    tDebugLog::Stop();
    // Anything logged after Stop must stay out of the file.
    qDebug("after the end");

    const std::string text = TempDir::read(file);
    EXPECT_NE(text.find(" D AppForm.OnActivate\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" I HTTP Client GET\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" D NetThread#1 woke\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after the end"), std::string::npos) << text;
    // Every line starts with the date and time: "yyyy-MM-dd HH:mm:ss.zzz".
    EXPECT_EQ(text[4], '-');
    // The offsets follow the format: the year takes indexes 0 to 3, so the first '-' is at 4.
    // "HH:mm:ss" ends at index 18, which puts the millisecond dot at 19.
    EXPECT_EQ(text[19], '.');
}

TEST(uDebugLog, AppendsToAnEarlierLog)
{
    TempDir dir;
    const std::string file = dir.write("debug.log", "earlier run\n");
    ASSERT_TRUE(tDebugLog::Start(file));
    qDebug("AppForm.OnAppMinimize");
    tDebugLog::Stop();
    const std::string text = TempDir::read(file);
    // rfind with start 0 tests for a prefix. The earlier content is still at the start, so Start
    // appends rather than truncating.
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u);
    EXPECT_NE(text.find("AppForm.OnAppMinimize"), std::string::npos);
}

// Start must fail for a path that names a folder and for a path whose parent folders are missing.
TEST(uDebugLog, AFileThatCannotBeOpenedChangesNothing)
{
    TempDir dir;
    dir.write("folder/x", "");
    // The earlier write of "folder/x" made "folder" a directory, so it cannot be opened as a file.
    EXPECT_FALSE(tDebugLog::Start(dir.path("folder")));
    EXPECT_FALSE(tDebugLog::Start(dir.path("missing/sub/debug.log")));
    tDebugLog::Stop(); // harmless without a log
}

} // namespace

namespace {

// This is a global because a Qt message handler is a plain function pointer and cannot capture
// state.
std::vector<std::string> g_terminal; // what reached the handler before ours: the terminal

void Terminal(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_terminal.push_back(message.toStdString());
}

// Without the debug-log switch the terminal gets warnings and errors, not the debug lines.
TEST(uDebugLog, WithoutALogDebugLinesStayOffTheTerminal)
{
    // This is installed before QuietTerminal. The expectations rely on tDebugLog forwarding what
    // it lets through to the handler it found.
    const QtMessageHandler before = qInstallMessageHandler(Terminal);
    g_terminal.clear();
    tDebugLog::QuietTerminal();
    qDebug("MainForm.OnResize");
    qInfo("SerialIO: no serial control yet");
    qWarning("The settings were not written");
    qCritical("AppException: hiba");
    // After Stop, debug lines reach the terminal again, which is why "after the end" is expected
    // at the end of the list.
    tDebugLog::Stop();
    qDebug("after the end");
    qInstallMessageHandler(before);
    EXPECT_EQ(g_terminal, (std::vector<std::string>{"The settings were not written", "AppException: hiba",
                                                   "after the end"}));
}

// Qt's chatter stays off the terminal, with or without a debug log; the debug log keeps it.
TEST(uDebugLog, QtChatterStaysOffTheTerminal)
{
    // Two kinds of Qt noise must be hidden: the OpenType and XDG_RUNTIME_DIR lines, and the same
    // line with leading spaces. A line that only contains the phrase in the middle must still be
    // shown.
    const struct {
        const char *line;
        bool onTerminal;
    } cases[] = {
        {"  OpenType support missing for \"DejaVu Sans\", script 12", false},
        {"OpenType support missing for \"Noto Sans Symbols\", script 32", false},
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
        {"Qt's Hungarian translation is missing: the standard dialogs speak English.", true},
        {"The font \"OpenType support missing for\" is not installed", true},
    };
    TempDir dir;
    for (bool withLog : {false, true}) {
        const QtMessageHandler before = qInstallMessageHandler(Terminal);
        g_terminal.clear();
        tDebugLog::QuietTerminal(); // the program's first line
        // The short-circuit starts a log only on the second pass, so the first pass checks the
        // terminal without a file.
        EXPECT_TRUE(!withLog || tDebugLog::Start(dir.path("debug.log")));
        for (const auto &c : cases)
            qWarning("%s", c.line);
        tDebugLog::Stop();
        qInstallMessageHandler(before);
        for (const auto &c : cases) {
            const bool shown = std::find(g_terminal.begin(), g_terminal.end(), c.line) != g_terminal.end();
            EXPECT_EQ(shown, c.onTerminal) << c.line << (withLog ? " (with a debug log)" : "");
        }
    }
    // Only the second pass wrote the file. The file must hold even the lines that were hidden from
    // the terminal.
    const std::string log = TempDir::read(dir.path("debug.log"));
    for (const auto &c : cases)
        EXPECT_NE(log.find(c.line), std::string::npos) << "the debug log keeps every line: " << c.line;
}

} // namespace
