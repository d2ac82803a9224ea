#pragma once
// The sender side of a local link: one latest-wins slot per message kind and, for the shared folder, the
// thread that writes the slots' messages so that a slow folder or a large picture never blocks the GUI thread.

#include "links/uNetBase.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// One pending message. Epoch is the link's reset count when it was put: a message from before a reset is
// dropped, even when the sender already holds it.
struct tNetMessage {
    QByteArray Bytes;
    uint32_t Epoch = 0;
};

// One slot: at most one message; a newer one replaces an unsent older one.
class tNQBuffer {
public:
    void Put(tNetMessage message);
    std::optional<tNetMessage> Take();
    // Stores message again only while the slot is still empty; false when a newer one arrived meanwhile.
    bool PutBack(tNetMessage message);
    void Clear();
    bool IsEmpty() const { return !m_full.load(std::memory_order_acquire); }

private:
    std::mutex m_lock;
    std::optional<tNetMessage> m_message;
    std::atomic<bool> m_full{false};
};

// The six slots of a link, served in kNetSendOrder.
class tNetSlots {
public:
    tNQBuffer &Slot(tNetKind kind) { return m_slots[static_cast<size_t>(kind)]; }
    // The first pending message in serve order, with its kind.
    std::optional<std::pair<tNetKind, tNetMessage>> TakeNext();
    void Clear();
    bool AllEmpty() const;

private:
    std::array<tNQBuffer, 6> m_slots;
};

// An auto-reset event: a wake-up given while nobody waits is kept for the next wait.
class tNetWakeEvent {
public:
    void Set();
    // True when woken, false after timeout.
    bool Wait(int timeoutMs);

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_signalled = false;
};

// Writes the slots of one folder link on a thread of its own. Puts, wake-ups and resets come from the GUI
// thread; the thread never calls into it, so stopping it never waits on the GUI thread.
class tNetThread {
public:
    static constexpr int kStackSize = 4 * 1024 * 1024;
    // After a failed write the message is tried again after this pause (sooner when woken).
    static constexpr int kRetryPauseMs = 10;

    explicit tNetThread(int index);
    // Asks the thread to end, wakes it and waits for it (a write in progress stops within one block).
    ~tNetThread();
    tNetThread(const tNetThread &) = delete;
    tNetThread &operator=(const tNetThread &) = delete;

    int Index() const { return m_index; }
    // The folder to write into; none: taken messages are dropped.
    void SetFolder(std::shared_ptr<const tNetFolder> folder);
    // Puts a message into the slot of its kind and wakes the thread.
    void Put(tNetKind kind, const QByteArray &bytes);
    // SetWaiting(false) wakes the thread; the thread itself sets waiting when it finds every slot empty.
    void SetWaiting(bool waiting);
    // Drops every pending message and aborts a write in progress.
    void Reset();
    // STATE messages written whole since creation.
    uint64_t SentStates() const { return m_sentStates.load(); }
    bool Idle() const { return m_waiting.load() && m_slots.AllEmpty(); }

private:
    void Execute();
    // Serves the first pending slot; false when all were empty.
    bool ServeOne();
    bool Aborted(const tNetMessage &message) const;
    std::shared_ptr<const tNetFolder> Folder();

    const int m_index;
    tNetSlots m_slots;
    tNetWakeEvent m_wake;
    std::atomic<uint32_t> m_epoch{0};
    std::atomic<bool> m_terminate{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_retry{false};
    std::atomic<uint64_t> m_sentStates{0};
    std::mutex m_folderLock;
    std::shared_ptr<const tNetFolder> m_folder;
    // Set as the thread's last act. QThread's own join runs on Qt's futex locks, which a race checker cannot
    // see; reading this flag after the join is the ordering it can see.
    std::atomic<bool> m_ended{false};
    std::unique_ptr<QThread> m_thread;
};
