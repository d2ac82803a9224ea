#include "platform/uWriterWatch.h"

#include "platform/uRegularFile.h"
#include "platform/uTickClock.h"

#include <QDebug>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr uint32_t kNotices = IN_CREATE | IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE |
                              IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                              IN_EXCL_UNLINK;

bool SameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

tWriterWatch::tWriterWatch(const std::string &dir, const tTickClock &clock) : m_dir(dir), m_clock(clock)
{
    if (m_dir.empty() || m_dir.back() != '/')
        m_dir += '/';
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        NoNotices(errno);
    else
        Follow();
}

tWriterWatch::~tWriterWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void tWriterWatch::Update()
{
    if (m_fd < 0)
        return;
    ++m_updates;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            Take(*event);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    // The open that creates or truncates a file comes with its other notice, in one call of the writer's: a file
    // made without one (a second name given to a file written elsewhere) may still be written there, unseen. Nor
    // may a later open be taken for its writer's: it is this reader's own, once it finds the file free.
    if (!m_madeBy.empty())
        Entry(std::exchange(m_madeBy, {})).Uncertain = true;
    // A rename's second notice comes right after its first; one still without it after another read left the
    // folder.
    std::erase_if(m_moving, [this](const auto &moving) { return moving.second.Update < m_updates; });
    Follow();
}

void tWriterWatch::Follow()
{
    struct stat before {};
    const bool there = ::stat(NativePath(m_dir).constData(), &before) == 0;
    if (!there || !S_ISDIR(before.st_mode)) {
        m_error = std::strerror(there ? ENOTDIR : errno);
        Unwatch();
        if (m_told == tTold::Watching)
            qWarning().noquote() << "WriterWatch: no folder stands at" << QString::fromStdString(m_dir)
                                 << "now; until one does, only a read lease tells of a file's writer";
        m_told = tTold::Gone;
        return;
    }
    if (m_wd >= 0 && before.st_dev == m_device && before.st_ino == m_inode)
        return;
    // Another folder stands at the name: the one watched went (its notices still to come are not this one's).
    Unwatch();
    if (!FileSystemTellsWriters(m_dir)) {
        m_error = "the file system does not tell of other computers' writes";
        if (m_told != tTold::Mounted)
            qWarning().noquote() << "WriterWatch:" << QString::fromStdString(m_dir)
                                 << "is on a file system that does not tell of other computers' writes (a mount);"
                                    " each message is taken as soon as it can be read";
        m_told = tTold::Mounted;
        return;
    }
    const int wd = ::inotify_add_watch(m_fd, NativePath(m_dir).constData(), kNotices);
    if (wd < 0) {
        NoNotices(errno);
        return;
    }
    struct stat after {};
    if (::stat(NativePath(m_dir).constData(), &after) != 0 || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino) {
        ::inotify_rm_watch(m_fd, wd); // replaced again meanwhile: which one is watched is not known
        return;
    }
    const bool same = before.st_dev == m_device && before.st_ino == m_inode;
    m_wd = wd;
    m_device = before.st_dev;
    m_inode = before.st_ino;
    m_error.clear();
    Forget();
    if (m_told != tTold::Nothing)
        qWarning().noquote() << "WriterWatch:" << QString::fromStdString(m_dir)
                             << (same ? "is watched again" : "was made anew; the new folder is watched");
    m_told = tTold::Watching;
}

void tWriterWatch::Unwatch()
{
    if (m_wd < 0)
        return;
    ::inotify_rm_watch(m_fd, m_wd);
    m_wd = -1;
    Forget();
}

void tWriterWatch::NoNotices(int error)
{
    m_error = std::strerror(error);
    if (m_told != tTold::NoNotices)
        qWarning().noquote() << "WriterWatch: the change notices of" << QString::fromStdString(m_dir)
                             << "are not available (" + QString::fromStdString(m_error) +
                                    "); a file another user writes in place may be read before it is whole";
    m_told = tTold::NoNotices;
}

// Whatever stands in the folder now may have a writer that was not seen.
void tWriterWatch::Forget()
{
    m_files.clear();
    m_moving.clear();
    m_madeBy.clear();
    m_unseenChanges = ++m_changes;
}

void tWriterWatch::NoticesLost()
{
    Forget();
    if (!m_lossTold)
        qWarning().noquote() << "WriterWatch: the system dropped change notices of"
                             << QString::fromStdString(m_dir) + ";"
                             << "a file that may still be written is read once its writer has closed it or it has"
                                " stayed the same for a second";
    m_lossTold = true;
}

tWriterWatch::tFile tWriterWatch::Unseen() const
{
    tFile file;
    file.Uncertain = true;
    file.Changes = m_unseenChanges;
    return file;
}

tWriterWatch::tFile &tWriterWatch::Entry(const std::string &name)
{
    return m_files.try_emplace(name, Unseen()).first->second;
}

void tWriterWatch::Take(const inotify_event &event)
{
    const uint32_t mask = event.mask;
    if (mask & IN_Q_OVERFLOW) {
        NoticesLost();
        return;
    }
    if (event.wd != m_wd)
        return; // a folder no longer watched
    const std::string madeBy = std::exchange(m_madeBy, {});
    if (mask & (IN_DELETE_SELF | IN_IGNORED)) {
        // The folder itself went: a folder made at its name later is another one, even with the same number.
        m_device = 0;
        m_inode = 0;
        if (mask & IN_IGNORED)
            m_wd = -1;
        return;
    }
    if (event.len == 0 || (mask & IN_ISDIR))
        return; // the folder renamed (compared at its name by Follow), or a folder in it
    const std::string name(event.name);
    if (mask & IN_DELETE) {
        m_files.erase(name);
        return;
    }
    if (mask & IN_MOVED_FROM) {
        const auto found = m_files.find(name);
        m_moving[event.cookie] = {found != m_files.end() ? found->second : Unseen(), m_updates};
        if (found != m_files.end())
            m_files.erase(found);
        return;
    }
    if (mask & IN_MOVED_TO) {
        const auto moved = m_moving.find(event.cookie);
        // Moved in from another folder: written there and moved in whole, as a rename is made for.
        tFile file = moved != m_moving.end() ? moved->second.File : tFile{};
        if (moved != m_moving.end())
            m_moving.erase(moved);
        file.Changes = ++m_changes;
        m_files[name] = file;
        return;
    }
    if (mask & IN_CREATE) {
        tFile file;
        file.Changes = ++m_changes;
        m_files[name] = file;
        m_madeBy = name; // by the open that comes next, unless a second name was made
        return;
    }
    tFile &file = Entry(name);
    if (mask & IN_OPEN) {
        file.Opened = true;
        // The open that created the file, or truncated it (which comes first where the system tells of the open
        // last), writes it; one identical to it that came unread is merged into it.
        if (madeBy == name)
            file.Written = true;
    }
    if (mask & IN_MODIFY) {
        // Setting a file's time or its size by its name comes as a write too, from no one who holds it, as does a
        // write by one that opened it before the watch began: not a known hold.
        if (file.Opened) {
            file.Written = true;
        } else if (!file.Written) {
            file.Uncertain = true;
            m_madeBy = name;
        }
        file.Look.reset();
        file.Changes = ++m_changes;
    }
    // Only a writer's close ends a hold: a reader's may be the close of one of two opens merged into one.
    if (mask & IN_CLOSE_WRITE) {
        file.Opened = false;
        file.Written = false;
        file.Uncertain = false;
        file.Look.reset();
    }
}

bool tWriterWatch::BeingWritten(const std::string &name)
{
    if (m_wd < 0)
        return false;
    tFile &file = Entry(name); // one the watch has seen nothing of was there before it began
    return file.Written || (file.Uncertain && !Settled(name, file));
}

// Settled once the file's own time says it last changed a whole pause ago, so that a file that waited in the folder
// is taken at once and one written just before a pause after its last write; or once it has looked the same for a
// whole pause since it was first looked at, which also serves a time that lies ahead of this PC's clock.
bool tWriterWatch::Settled(const std::string &name, tFile &file)
{
    struct stat status {};
    if (::lstat(NativePath(PathOf(name)).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return true; // no file there that a writer could hold
    const uint64_t now = m_clock.NowMs();
    if (!file.Look || file.Look->Size != status.st_size || !SameTime(file.Look->Changed, status.st_ctim))
        file.Look = tLook{status.st_size, status.st_ctim, now};
    const int64_t changedMs = int64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    const int64_t sinceWritten = m_clock.WallMs() - changedMs;
    if (sinceWritten < int64_t(kSettleMs) && now - file.Look->Since < kSettleMs)
        return false;
    file.Uncertain = false;
    file.Look.reset();
    return true;
}

uint64_t tWriterWatch::Changes(const std::string &name) const
{
    const auto found = m_files.find(name);
    return found == m_files.end() ? m_unseenChanges : found->second.Changes;
}
