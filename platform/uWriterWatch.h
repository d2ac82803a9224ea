#pragma once
// Which files of a folder some process is still writing, whoever owns it, told by the system's change notices for
// the folder: a file created or written and not closed since. A read lease tells this only of the reader's own
// files, while a controller of another make may write its messages in place as another user (a folder that the
// projector PC shares through Samba). Only what happens on this PC is seen: the writers of a folder mounted from
// another PC are not.

#include <cstdint>
#include <string>
#include <unordered_map>

class tWriterWatch {
public:
    // Starts watching dir. A writer that opened a file before is not seen (a read lease may tell of it), but what
    // it writes moves the file's count of changes.
    explicit tWriterWatch(const std::string &dir);
    ~tWriterWatch();
    tWriterWatch(const tWriterWatch &) = delete;
    tWriterWatch &operator=(const tWriterWatch &) = delete;

    // False where the system gives no notices for dir (no such folder, no watches left): nothing is ever held.
    bool Watching() const { return m_fd >= 0; }
    // The system's reason when not watching.
    const std::string &Error() const { return m_error; }
    // Takes the notices that came since the last call; the questions below answer as of then.
    void Update();
    // Whether name's file was created or written by a writer that has not closed it since. A name follows its file
    // when it is renamed within the folder.
    bool BeingWritten(const std::string &name) const;
    // A count that moves whenever name's file is created, written or replaced; compared before and after a read,
    // it tells a file written meanwhile.
    uint64_t Changes(const std::string &name) const;

private:
    struct tFile {
        int Opens = 0;        // opened and not yet closed, as far as seen
        bool Written = false; // created or written since the last time no one held it
        bool Created = false; // created by an open that is still to be seen
        uint64_t Changes = 0;
    };
    void Take(uint32_t mask, uint32_t cookie, const std::string &name);
    void Closed(tFile &file, bool byWriter);

    int m_fd = -1;
    std::string m_error;
    std::unordered_map<std::string, tFile> m_files;
    // A file renamed within the folder: its state between the two notices of the rename, by their cookie.
    std::unordered_map<uint32_t, tFile> m_moving;
    uint64_t m_changes = 0;
    bool m_overflowLogged = false;
};
