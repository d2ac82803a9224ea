#pragma once
// Which files of a folder some process may still be writing, whoever owns it, told by the system's change notices
// for the folder. A read lease tells this only of the reader's own files, while a controller of another make may
// write its messages in place as another user (a folder that the projector PC shares through Samba). Only what
// happens on this PC is seen: on a file system that does not tell of other computers' writes (a folder mounted
// from another PC or a file server, or through FUSE) nothing is watched and nothing held.
//
// The notices can be merged (an open identical to one still unread comes once), lost (the queue overflowed) or
// missing (a writer opened the file before the watch began), so none of them ends a hold by its absence: a file
// created, or written after an open was seen, is held until a writer's close is seen (the system sends one also for
// a writer that is killed), never ended by a reader's close; a file whose writer may have gone unseen (there when
// the watch began or since notices were lost, given a second name, or written with no open seen) is held until a
// writer's close is seen or it last changed kSettleMs ago. A file moved in whole from another folder is free. The
// folder is followed at its name: when it is deleted or renamed away and made again, the new one is watched.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

struct inotify_event;
class tTickClock;

class tWriterWatch {
public:
    // How long ago a file whose writer may have gone unseen must have last changed before it counts as closed.
    static constexpr uint64_t kSettleMs = 1000;

    // Starts watching dir; the pause above is measured on clock (see Settled).
    tWriterWatch(const std::string &dir, const tTickClock &clock);
    ~tWriterWatch();
    tWriterWatch(const tWriterWatch &) = delete;
    tWriterWatch &operator=(const tWriterWatch &) = delete;

    // False while the system gives no notices for the folder at dir (none stands there, no watches left, or its file
    // system does not tell of other computers' writes): then nothing is held, and only a read lease tells of a
    // writer.
    bool Watching() const { return m_wd >= 0; }
    // The system's reason when the folder could not be watched.
    const std::string &Error() const { return m_error; }
    // Takes the notices that came since the last call, and follows the folder to what stands at its name now; the
    // questions below answer as of then.
    void Update();
    // Whether a writer may still hold name's file (see above). A name follows its file when it is renamed within
    // the folder.
    bool BeingWritten(const std::string &name);
    // A count that moves whenever name's file is created, written or replaced, and when notices were lost;
    // compared before and after a read, it tells a file written meanwhile.
    uint64_t Changes(const std::string &name) const;

private:
    // How the file looked while it was waited on to stay the same.
    struct tLook {
        off_t Size = 0;
        timespec Changed{};
        uint64_t Since = 0;
    };
    struct tFile {
        // An open was seen since the last writer's close. Not a count: an open identical to one still unread is
        // merged into it, so a count would reach 0 at a reader's close while the writer still holds the file.
        bool Opened = false;
        bool Written = false;   // created or written after an open seen: held until a writer's close
        bool Uncertain = false; // a writer may have gone unseen: held until a writer's close or it has settled
        uint64_t Changes = 0;
        std::optional<tLook> Look;
    };
    // A file the watch has seen nothing of since it began or lost notices.
    tFile Unseen() const;
    tFile &Entry(const std::string &name);
    void Take(const inotify_event &event);
    void NoticesLost();
    bool Settled(const std::string &name, tFile &file);
    // Watches the folder that stands at the name, when that is not the one watched.
    void Follow();
    void Unwatch();
    // The system gives no notices for the folder (error says why): said once while it lasts.
    void NoNotices(int error);
    void Forget();
    std::string PathOf(const std::string &name) const { return m_dir + name; }

    std::string m_dir; // with a trailing separator
    const tTickClock &m_clock;
    int m_fd = -1;
    int m_wd = -1;
    dev_t m_device = 0; // the folder watched
    ino_t m_inode = 0;
    std::string m_error;
    std::unordered_map<std::string, tFile> m_files;
    // A file renamed within the folder: its state between the two notices of the rename, by their cookie, kept
    // until the end of the next Update (a read may fall between the two).
    struct tMoving {
        tFile File;
        uint64_t Update = 0;
    };
    std::unordered_map<uint32_t, tMoving> m_moving;
    uint64_t m_updates = 0;
    // The file whose creation, or change by no one seen opening it, was the last notice: an open that comes right
    // after it, in the same reading of the notices, is the open that created or truncated it.
    std::string m_madeBy;
    uint64_t m_changes = 0;
    uint64_t m_unseenChanges = 0; // what Changes gives for a file the watch has seen nothing of
    // What the log was last told, so that each state is told once.
    enum class tTold { Nothing, Watching, NoNotices, Gone, Mounted };
    tTold m_told = tTold::Nothing;
    bool m_lossTold = false;
};
