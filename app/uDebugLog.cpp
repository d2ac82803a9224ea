#include "app/uDebugLog.h"

#include "core/uRoutines.h"

#include <QDateTime>
#include <QFile>
#include <QtGlobal>
#include <memory>
#include <mutex>

namespace {

std::mutex g_lock; // the sender and symbol-scan threads log too
std::unique_ptr<QFile> g_file;
QtMessageHandler g_previous = nullptr;

const char *LevelMark(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "D";
    case QtInfoMsg: return "I";
    case QtWarningMsg: return "W";
    case QtCriticalMsg: return "E";
    case QtFatalMsg: return "F";
    }
    return "?";
}

// Qt's chatter that tells the operator nothing: the font database answers each query about a font without a
// script's OpenType tables with a warning (the symbol scan asks about hundreds of fonts at every start), and a
// session without a runtime folder gets one named for it.
bool IsQtNoise(const QString &message)
{
    static const char *const noise[] = {"OpenType support missing for ", "QStandardPaths: XDG_RUNTIME_DIR not set"};
    const QString text = message.trimmed();
    for (const char *start : noise)
        if (text.startsWith(QLatin1String(start)))
            return true;
    return false;
}

void WriteLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_file) {
            const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                                 QLatin1Char(' ') + QLatin1String(LevelMark(type)) + QLatin1Char(' ') + message +
                                 QLatin1Char('\n');
            g_file->write(line.toUtf8());
            g_file->flush(); // a crash must not lose the lines that lead to it
        }
    }
    // Warnings and worse still reach the terminal, but not Qt's noise; the debug log keeps that too.
    if (type != QtDebugMsg && type != QtInfoMsg && !IsQtNoise(message) && g_previous)
        g_previous(type, context, message);
}

} // namespace

bool tDebugLog::Start(const std::string &path)
{
    auto file = std::make_unique<QFile>(QStr(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    g_file = std::move(file);
    const QtMessageHandler before = qInstallMessageHandler(WriteLine);
    if (before != WriteLine)
        g_previous = before;
    return true;
}

void tDebugLog::QuietTerminal()
{
    std::lock_guard<std::mutex> guard(g_lock);
    const QtMessageHandler before = qInstallMessageHandler(WriteLine);
    if (before != WriteLine)
        g_previous = before;
}

void tDebugLog::Stop()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_previous)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_file.reset();
}
