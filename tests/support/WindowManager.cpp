#include "tests/support/WindowManager.h"

#include "tests/support/XvfbRun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

namespace {

// The window ids a root-window property lists ("NAME(WINDOW): window id # 0x400007, 0x600003"); empty when it
// is not set.
std::vector<unsigned long> RootWindowIds(const char *property)
{
    QProcess xprop;
    xprop.start("xprop", {"-root", property});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return {};
    const QByteArray out = xprop.readAllStandardOutput();
    const qsizetype hash = out.indexOf('#');
    if (hash < 0)
        return {};
    std::vector<unsigned long> ids;
    for (const QByteArray &item : out.mid(hash + 1).split(',')) {
        bool ok = false;
        const unsigned long id = item.trimmed().toULong(&ok, 16);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

tWindowManager::tWindowManager()
{
    // It names its check window on the root window (EWMH) early in its start; a window mapped before the start is
    // over can be lost, so it also runs a command of ours once it has started.
    const QTemporaryDir dir;
    const QString started = dir.filePath("started");
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start("openbox", {"--sm-disable", "--startup", "touch " + started});
    if (!dir.isValid() || !m_process.waitForStarted(kLoadedWaitMs))
        return;
    m_running = QTest::qWaitFor(
        [&] {
            return m_process.state() != QProcess::Running ||
                   (QFileInfo::exists(started) && !RootWindowIds("_NET_SUPPORTING_WM_CHECK").empty());
        },
        kLoadedWaitMs) && m_process.state() == QProcess::Running;
}

tWindowManager::~tWindowManager()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::vector<unsigned long> StackingOrder()
{
    std::vector<unsigned long> managed = RootWindowIds("_NET_CLIENT_LIST_STACKING");
    if (!managed.empty())
        return managed;
    // xwininfo lists the root window's children from the top ("     0x400030 "name": ...").
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root", "-children"});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return {};
    std::vector<unsigned long> children;
    for (const QByteArray &line : xwininfo.readAllStandardOutput().split('\n')) {
        const QByteArray item = line.trimmed();
        bool ok = false;
        const unsigned long id = item.startsWith("0x") ? item.left(item.indexOf(' ')).toULong(&ok, 16) : 0;
        if (ok)
            children.insert(children.begin(), id);
    }
    return children;
}
