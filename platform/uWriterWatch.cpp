#include "platform/uWriterWatch.h"

#include <QDebug>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kNotices = IN_CREATE | IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE |
                              IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

tWriterWatch::tWriterWatch(const std::string &dir)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 &&
        ::inotify_add_watch(m_fd, QFile::encodeName(QString::fromStdString(dir)).constData(), kNotices) >= 0)
        return;
    m_error = std::strerror(errno);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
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
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            Take(event->mask, event->cookie, name);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    // A rename's second notice comes right after its first; one without it left the folder.
    m_moving.clear();
}

void tWriterWatch::Take(uint32_t mask, uint32_t cookie, const std::string &name)
{
    if (mask & IN_Q_OVERFLOW) {
        // Notices were lost: what was held is no longer known, and the lease alone decides until files are
        // written again.
        if (!m_overflowLogged)
            qWarning().noquote() << "WriterWatch: the system dropped change notices; writers are seen again from"
                                    " their next write";
        m_overflowLogged = true;
        m_files.clear();
        return;
    }
    if (name.empty() || (mask & IN_ISDIR))
        return;
    if (mask & IN_MOVED_FROM) {
        if (const auto found = m_files.find(name); found != m_files.end()) {
            m_moving[cookie] = found->second;
            m_files.erase(found);
        } else {
            m_moving[cookie] = tFile{};
        }
        return;
    }
    if (mask & IN_DELETE) {
        m_files.erase(name);
        return;
    }
    tFile &file = m_files[name];
    if (mask & IN_MOVED_TO) {
        const auto moved = m_moving.find(cookie);
        file = moved != m_moving.end() ? moved->second : tFile{};
        if (moved != m_moving.end())
            m_moving.erase(moved);
        file.Changes = ++m_changes;
        return;
    }
    if (mask & IN_CREATE) {
        file = tFile{};
        file.Created = true; // written by the open that made it, which comes next
        file.Changes = ++m_changes;
        return;
    }
    if (mask & IN_OPEN) {
        ++file.Opens;
        file.Written = file.Written || file.Created;
    }
    file.Created = false; // made by a link, not an open: no writer holds it
    if (mask & IN_MODIFY) {
        // Setting a file's time alone comes as a write too, from no one who holds it: only a write by one seen
        // opening the file makes it held.
        file.Written = file.Written || file.Opens > 0;
        file.Changes = ++m_changes;
    }
    if (mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
        Closed(file, (mask & IN_CLOSE_WRITE) != 0);
}

void tWriterWatch::Closed(tFile &file, bool byWriter)
{
    file.Opens = file.Opens > 0 ? file.Opens - 1 : 0;
    // A writer's close ends what it wrote, whoever still reads the file; a reader's only once no one holds it.
    if (byWriter || file.Opens == 0)
        file.Written = false;
}

bool tWriterWatch::BeingWritten(const std::string &name) const
{
    const auto found = m_files.find(name);
    return found != m_files.end() && found->second.Written && found->second.Opens > 0;
}

uint64_t tWriterWatch::Changes(const std::string &name) const
{
    const auto found = m_files.find(name);
    return found == m_files.end() ? 0 : found->second.Changes;
}
