/*
 * Starts socat and takes the two pseudo-terminal paths it reports on stderr: the first is handed
 * to the program, and the second is opened here, raw and non-blocking, as the test's end. Read
 * polls that end in 5 ms slices and runs the Qt event loop between slices, so the program's end,
 * in this same process, keeps working while the test waits. ReadUntilQuiet repeats Read until one
 * call gets nothing. Unplug closes the test's end and kills socat, and the destructor calls it.
 */
#include "tests/support/PtyPair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    m_socat.setProgram("socat");
    m_socat.setArguments({"-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"});
    m_socat.setReadChannel(QProcess::StandardError); // socat names its ptys on stderr
    m_socat.start();
    if (!m_socat.waitForStarted(5000))
        return;
    QString log;
    QElapsedTimer clock;
    clock.start();
    // Waits at most 5 s in all, in reads of up to 500 ms each; socat names both ptys before it
    // reports its transfer loop.
    while (!log.contains("starting data transfer loop") && clock.elapsed() < 5000)
        if (m_socat.waitForReadyRead(500))
            log += QString::fromUtf8(m_socat.readAll());
    QStringList ends;
    QRegularExpressionMatchIterator it = QRegularExpression("PTY is (\\S+)").globalMatch(log);
    while (it.hasNext())
        ends << it.next().captured(1);
    // With anything other than two names, m_fd stays -1 and Ok() is false.
    if (ends.size() != 2)
        return;
    m_programEnd = ends[0].toStdString();
    m_fd = open(ends[1].toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0) {
        termios raw{};
        tcgetattr(m_fd, &raw);
        // Raw mode passes bytes through unchanged, with no line editing, echo or special
        // characters.
        cfmakeraw(&raw);
        tcsetattr(m_fd, TCSANOW, &raw);
    }
}

PtyPair::~PtyPair()
{
    Unplug();
}

void PtyPair::Unplug()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.kill(); // its own process id
        m_socat.waitForFinished(5000);
    }
}

std::string PtyPair::Read(int waitMs, size_t min)
{
    std::string got;
    QElapsedTimer clock;
    clock.start();
    // Stops once min bytes have arrived or waitMs has passed; a read takes up to 512 bytes, so
    // more than min can come back.
    while (got.size() < min && clock.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_fd, POLLIN, 0};
        if (m_fd < 0) {
            QEventLoop idle; // unplugged: the program's end still has its events to see
            QTimer::singleShot(5, &idle, &QEventLoop::quit);
            idle.exec();
        } else if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, size_t(n));
        }
    }
    return got;
}

std::string PtyPair::ReadUntilQuiet(int quietMs)
{
    std::string all;
    // Ends at the first Read that gets nothing within quietMs: with quietMs 200, chunks arriving
    // 100 ms apart keep it going.
    for (std::string part = Read(quietMs); !part.empty(); part = Read(quietMs))
        all += part;
    return all;
}

bool PtyPair::Write(const std::string &bytes)
{
    // A short write counts as a failure, as does writing after Unplug.
    return m_fd >= 0 && write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}
