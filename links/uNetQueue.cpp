#include "links/uNetQueue.h"

#include <QDebug>
#include <QThread>
#include <chrono>
#include <exception>

// ---- tNQBuffer

void tNQBuffer::Put(tNetMessage message)
{
    std::lock_guard lock(m_lock);
    m_message = std::move(message);
    m_full.store(true, std::memory_order_release);
}

std::optional<tNetMessage> tNQBuffer::Take()
{
    std::lock_guard lock(m_lock);
    std::optional<tNetMessage> taken;
    taken.swap(m_message);
    m_full.store(false, std::memory_order_release);
    return taken;
}

bool tNQBuffer::PutBack(tNetMessage message)
{
    std::lock_guard lock(m_lock);
    if (m_message)
        return false;
    m_message = std::move(message);
    m_full.store(true, std::memory_order_release);
    return true;
}

void tNQBuffer::Clear()
{
    std::optional<tNetMessage> dropped;
    std::lock_guard lock(m_lock);
    dropped.swap(m_message); // freed after the lock is released
    m_full.store(false, std::memory_order_release);
}

// ---- tNetSlots

std::optional<std::pair<tNetKind, tNetMessage>> tNetSlots::TakeNext()
{
    for (tNetKind kind : kNetSendOrder)
        if (auto message = Slot(kind).Take())
            return std::make_pair(kind, std::move(*message));
    return std::nullopt;
}

void tNetSlots::Clear()
{
    for (tNQBuffer &slot : m_slots)
        slot.Clear();
}

bool tNetSlots::AllEmpty() const
{
    for (const tNQBuffer &slot : m_slots)
        if (!slot.IsEmpty())
            return false;
    return true;
}

// ---- tNetWakeEvent

void tNetWakeEvent::Set()
{
    {
        std::lock_guard lock(m_lock);
        m_signalled = true;
    }
    m_cond.notify_one();
}

bool tNetWakeEvent::Wait(int timeoutMs)
{
    std::unique_lock lock(m_lock);
    const bool woken = m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
    m_signalled = false;
    return woken;
}

// ---- tNetThread

tNetThread::tNetThread(int index) : m_index(index)
{
    m_thread.reset(QThread::create([this] {
        Execute();
        m_ended.store(true, std::memory_order_release);
    }));
    m_thread->setObjectName(QString("NetThread#%1").arg(index));
    m_thread->setStackSize(kStackSize);
    m_thread->start();
}

tNetThread::~tNetThread()
{
    m_terminate.store(true);
    Reset();
    m_wake.Set();
    m_thread->wait();
    while (!m_ended.load(std::memory_order_acquire)) // already true after the join
        QThread::yieldCurrentThread();
}

void tNetThread::SetFolder(std::shared_ptr<const tNetFolder> folder)
{
    std::lock_guard lock(m_folderLock);
    m_folder = std::move(folder);
}

std::shared_ptr<const tNetFolder> tNetThread::Folder()
{
    std::lock_guard lock(m_folderLock);
    return m_folder;
}

void tNetThread::Put(tNetKind kind, const QByteArray &bytes)
{
    m_slots.Slot(kind).Put({bytes, m_epoch.load()});
    SetWaiting(false);
}

void tNetThread::SetWaiting(bool waiting)
{
    m_waiting.store(waiting);
    if (!waiting)
        m_wake.Set();
}

void tNetThread::Reset()
{
    // A new epoch first: what the thread already took is aborted, what is put from now on is not.
    m_epoch.fetch_add(1);
    m_slots.Clear();
}

bool tNetThread::Aborted(const tNetMessage &message) const
{
    return m_terminate.load() || message.Epoch != m_epoch.load();
}

void tNetThread::Execute()
{
    while (!m_terminate.load()) {
        bool served = false;
        try {
            served = ServeOne();
        } catch (const std::exception &e) {
            qWarning() << "NetThread" << m_index << e.what();
        }
        if (m_retry.exchange(false)) {
            m_wake.Wait(kRetryPauseMs); // never a spin on a folder that refuses the file
            continue;
        }
        if (served)
            continue;
        // Nothing pending: sleep until a put wakes the thread. A put between the look and the wait has set
        // the event already, so no wake-up is lost.
        m_waiting.store(true);
        if (m_slots.AllEmpty())
            m_wake.Wait(1000);
    }
}

bool tNetThread::ServeOne()
{
    auto next = m_slots.TakeNext();
    if (!next)
        return false;
    const tNetKind kind = next->first;
    tNetMessage &message = next->second;
    const std::shared_ptr<const tNetFolder> folder = Folder();
    if (!folder || Aborted(message))
        return true; // an inactive link drops what it is given
    const auto aborted = [this, &message] { return Aborted(message); };
    const tNetWriteResult result = kind == tNetKind::Pic || kind == tNetKind::Blank
                                       ? folder->WritePicture(kind, message.Bytes.toStdString(), aborted)
                                       : folder->WriteMessage(kind, message.Bytes);
    if (result == tNetWriteResult::Ok && kind == tNetKind::State && !Aborted(message))
        m_sentStates.fetch_add(1);
    // A target that cannot be written yet (the projector PC still reads it) is tried again, unless a newer
    // message took its place; a source picture that cannot be opened is dropped.
    if (result == tNetWriteResult::TargetFailed && !Aborted(message) && m_slots.Slot(kind).PutBack(message))
        m_retry.store(true);
    return true;
}
