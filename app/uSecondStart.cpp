#include "app/uSecondStart.h"

#include "core/uRoutines.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace {

constexpr int kCallMs = 2000;
const QByteArray kComeForward = "raise\n";

// The socket the running copy listens on: in the user's private runtime folder, one per settings folder, however
// that folder is named (a link to it, "..", a second slash).
QString SocketPath(const std::string &lockFile)
{
    const QFileInfo file(QStr(lockFile));
    const QString folder = QDir(file.absolutePath()).canonicalPath();
    const QString resolved = folder.isEmpty() ? file.absoluteFilePath() : folder + "/" + file.fileName();
    const QByteArray hash = QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha1);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/lumora-" +
           QString::fromLatin1(hash.toHex().left(16));
}

// The dialog open in this copy, else its main window (hidden on a projector PC, which then has nothing to show).
void BringForward()
{
    QWidget *window = QApplication::activeModalWidget();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!window && top->objectName() == "MainForm" && top->isVisible())
            window = top;
    qInfo("AppForm.SecondStart: a second start was refused; this copy comes forward");
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace

std::string SecondStartMessage(const std::string &settingsFolder, long holderPid)
{
    std::string text = "A Lumora már fut ezekkel a beállításokkal";
    if (holderPid > 0)
        text += " (folyamatazonosító: " + std::to_string(holderPid) + ")";
    return text + ".\nKét példány felülírná egymás mentéseit, ezért ez az indítás nem folytatódik; "
                  "a futó példány ablaka kerül előtérbe.\nA beállítások mappája: " + settingsFolder;
}

std::string LockUnavailableMessage(const std::string &lockError)
{
    return "A beállítások mappája nem zárolható, ezért a program nem tudja megakadályozni, hogy ugyanezekkel a "
           "beállításokkal egy második példánya is elinduljon.\nHa két példány fut egyszerre, felülírják egymás "
           "mentéseit (beállítások, ablakhelyek, listák), és az egyik módosításai elvesznek. Egyszerre csak egy "
           "példányt indítson; mellette csak a /VETITO kapcsolóval indított vetítő futhat.\n\nA zárolófájl: " +
           lockError;
}

bool TakeInstanceLock(tInstanceLock &lock)
{
    switch (lock.Acquire()) {
    case tInstanceLock::tState::Held: {
        const std::string folder = StdStr(QFileInfo(QStr(lock.File())).absolutePath());
        const std::string text = SecondStartMessage(folder, lock.HolderPid());
        qWarning().noquote() << QStr(text).replace('\n', ' ');
        StopBox(text);
        CallRunningCopy(lock.File());
        return false;
    }
    case tInstanceLock::tState::Unavailable:
        qWarning().noquote() << "The settings folder cannot be locked; a second copy would not be stopped:"
                             << QStr(lock.LastError()).replace('\n', ' ');
        WarningBox(LockUnavailableMessage(lock.LastError()));
        return true;
    case tInstanceLock::tState::Free:
    case tInstanceLock::tState::Owned:
        break;
    }
    return true;
}

tSecondStartListener::tSecondStartListener(const std::string &lockFile) : m_server(std::make_unique<QLocalServer>())
{
    const QString path = SocketPath(lockFile);
    // Only the copy that holds the lock gets here, so a socket left at this path belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qWarning().noquote() << "A second start cannot call this copy forward:" << m_server->errorString();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &tSecondStartListener::Accept);
}

tSecondStartListener::~tSecondStartListener() = default;

void tSecondStartListener::Accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // A caller says one short word; more is not read.
            if (socket->read(kComeForward.size()) == kComeForward)
                BringForward();
            socket->disconnectFromServer();
        });
    }
}

bool CallRunningCopy(const std::string &lockFile)
{
    // A copy that has only just started takes the lock a moment before it listens.
    QLocalSocket socket;
    QDeadlineTimer deadline(kCallMs);
    for (;;) {
        socket.connectToServer(SocketPath(lockFile));
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kComeForward);
    const bool sent = socket.waitForBytesWritten(kCallMs);
    socket.disconnectFromServer();
    return sent;
}

// ---- the hold on the settings folder

tSettingsFolderHold::tSettingsFolderHold(const std::string &settingsFile)
    : m_lock(tInstanceLock::FileBeside(settingsFile))
{
}

tSettingsFolderHold::~tSettingsFolderHold() = default;

bool tSettingsFolderHold::Start(bool projector)
{
    if (projector)
        return true;
    if (!TakeInstanceLock(m_lock))
        return false;
    // Only the holder listens: the socket is the folder's, and a copy without the lock would take it over.
    if (m_lock.State() == tInstanceLock::tState::Owned)
        m_listener = std::make_unique<tSecondStartListener>(m_lock.File());
    return true;
}
