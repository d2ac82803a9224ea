/*
 * Runs the shutdown command through QProcess, split like a command line but without a shell, and
 * waits for it. Every failure becomes a short error text, prefixed with the setting's name.
 */
#include "platform/uShutdown.h"

#include <QProcess>

namespace {

constexpr int kWaitMs = 30000;
constexpr int kMaxError = 255;

std::string Limited(const QString &text)
{
    QString cut = text;
    // Cuts characters from the end until the UTF-8 form is at most 255 bytes long.
    while (cut.toUtf8().size() > kMaxError)
        cut.chop(1);
    return cut.toStdString();
}

} // namespace

std::string ShutdownWindows(const std::string &command)
{
    // splitCommand honours quotes, so a program path containing spaces can be quoted; the first
    // word is the program.
    QStringList arguments = QProcess::splitCommand(QString::fromStdString(command));
    if (arguments.isEmpty())
        return "ShutdownCmd: nincs megadva parancs";
    const QString program = arguments.takeFirst();
    QProcess process;
    process.start(program, arguments);
    // Starting and finishing may each take up to 30 seconds, so the call can block for about a
    // minute.
    if (!process.waitForStarted(kWaitMs))
        return Limited("ShutdownCmd: " + process.errorString());
    if (!process.waitForFinished(kWaitMs))
        return Limited("ShutdownCmd: " + process.errorString());
    if (process.exitStatus() != QProcess::NormalExit)
        return Limited("ShutdownCmd: " + process.errorString());
    // A normal end with a nonzero code reports the program and that code.
    if (process.exitCode() != 0)
        return Limited(QString("ShutdownCmd: %1: kilépési kód %2").arg(program).arg(process.exitCode()));
    return {};
}
