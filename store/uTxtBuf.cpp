/*
 * Keeps a list of text lines in one heap block: a head, an array of line end offsets, then the
 * bytes of every line back to back. Line i runs from the end of line i-1 to its own end. Small
 * edits at the tail, and erase, work inside the block. Insert, set and any growth go through
 * rebuild, which fills a new block and frees the old one only after the new line has been copied.
 * Every change takes a fresh serial from NextSerial, which gives each thread runs of numbers from
 * one shared atomic counter.
 */
#include "store/uTxtBuf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Counts, capacities and offsets are stored as uint32_t, so checked throws before an allocation
// would need a size they cannot hold.
constexpr size_t kMaxSize = std::numeric_limits<uint32_t>::max();

size_t checked(size_t n)
{
    if (n > kMaxSize)
        throw std::length_error("tTxtBuf: more than 4 GiB of text");
    return n;
}

// Serials are handed out in runs to each thread, so that the store readers do not wait on one counter.
std::atomic<uint32_t> g_serials{1};
constexpr uint32_t kSerialRun = 4096;

// The first thread to call gets the run from 1 to 4096 and moves the counter to 4097. It then
// returns 1, 2 and so on up to 4096 before it takes a new run, and a second thread starts at 4097.
// Serials are unique, but their order does not follow the order of changes across threads.
uint32_t NextSerial()
{
    thread_local uint32_t next = 0;
    thread_local uint32_t end = 0;
    if (next == end) {
        next = g_serials.fetch_add(kSerialRun, std::memory_order_relaxed);
        end = next + kSerialRun;
        if (next == 0) // after 2^32 changes the count starts again; 0 stays the empty list's
            ++next;
    }
    return next++;
}

} // namespace

tTxtBuf::tTxtBuf(std::initializer_list<std::string_view> lines) { assign_range(lines); }
tTxtBuf::tTxtBuf(const std::vector<std::string> &lines) { assign_range(lines); }
// A copy of an empty list keeps a null block and Serial 0. Otherwise the block holds exactly the
// source's lines and bytes, and it gets its own serial from allocate.
tTxtBuf::tTxtBuf(const tTxtBuf &other)
{
    if (other.empty())
        return;
    m_block = allocate(other.size(), other.m_block->textSize);
    copy_lines(other, other.size());
}

// Built as a copy and then moved in, so a throwing allocation leaves this list unchanged.
tTxtBuf &tTxtBuf::operator=(const tTxtBuf &other)
{
    if (this != &other) {
        tTxtBuf copy(other);
        *this = std::move(copy);
    }
    return *this;
}

tTxtBuf &tTxtBuf::operator=(tTxtBuf &&other) noexcept
{
    if (this != &other) {
        ::operator delete(m_block);
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

tTxtBuf &tTxtBuf::operator=(std::initializer_list<std::string_view> lines)
{
    return *this = tTxtBuf(lines);
}

tTxtBuf &tTxtBuf::operator=(const std::vector<std::string> &lines)
{
    return *this = tTxtBuf(lines);
}

tTxtBuf::~tTxtBuf() { ::operator delete(m_block); }

// Two passes over the lines. The first sizes one exact block, and the second fills it with
// push_back, which then never needs to grow. An empty range leaves the block null.
template <typename Range> void tTxtBuf::assign_range(const Range &lines)
{
    size_t count = 0;
    size_t used = 0;
    for (const auto &line : lines) {
        ++count;
        used += std::string_view(line).size();
    }
    if (count == 0)
        return;
    m_block = allocate(count, used);
    for (const auto &line : lines)
        push_back(line);
}

const std::string_view tTxtBuf::operator[](size_t i) const
{
    const size_t start = line_start(i);
    return {text() + start, ends()[i] - start};
}

const std::string_view tTxtBuf::at(size_t i) const
{
    if (i >= size())
        throw std::out_of_range("tTxtBuf::at");
    return (*this)[i];
}

// The head starts with count and textSize at 0 and a new serial.
tTxtBuf::tHead *tTxtBuf::allocate(size_t lineCap, size_t textCap)
{
    auto *head = static_cast<tHead *>(
        ::operator new(sizeof(tHead) + checked(lineCap) * sizeof(uint32_t) + checked(textCap)));
    *head = {0, static_cast<uint32_t>(lineCap), 0, static_cast<uint32_t>(textCap), NextSerial()};
    return head;
}

// Comparing against textCap - used cannot wrap, because used never exceeds textCap. The first push
// on an empty list rebuilds with 4 line slots and max(64, line length) bytes. After that the line
// slots double, and the bytes at least double, but never to less than the new line needs.
void tTxtBuf::push_back(std::string_view line)
{
    const size_t count = size();
    const size_t used = m_block ? m_block->textSize : 0;
    if (!m_block || count == m_block->lineCap || line.size() > m_block->textCap - used) {
        // Amortised growth, as a vector grows, for a list filled line by line.
        rebuild(count, line, false, std::max<size_t>(4, count * 2),
                std::max<size_t>(64, std::max(used * 2, checked(used + line.size()))));
        return;
    }
    // The text goes after the used part, so a view into this list is still intact while it is copied.
    if (!line.empty())
        std::memcpy(text() + used, line.data(), line.size());
    m_block->textSize = static_cast<uint32_t>(used + line.size());
    ends()[count] = m_block->textSize;
    ++m_block->count;
    m_block->serial = NextSerial();
}

// When there is no room, the last line and the new text are first joined into a std::string.
// rebuild then replaces the last line with it and keeps the same number of line slots.
void tTxtBuf::append_back(std::string_view more)
{
    if (empty()) {
        push_back(more);
        return;
    }
    const size_t used = m_block->textSize;
    if (more.size() > m_block->textCap - used) {
        std::string joined(back());
        joined += more;
        rebuild(size() - 1, joined, true, m_block->lineCap,
                std::max<size_t>(64, std::max(used * 2, checked(used + more.size()))));
        return;
    }
    // The text goes after the used part, so a view into this list is still intact while it is copied.
    if (!more.empty())
        std::memcpy(text() + used, more.data(), more.size());
    m_block->textSize = static_cast<uint32_t>(used + more.size());
    ends()[size() - 1] = m_block->textSize;
    m_block->serial = NextSerial();
}

// An index past the end appends. The new block has exactly one more line slot and exact text room,
// so the next push_back grows it.
void tTxtBuf::insert(size_t index, std::string_view line)
{
    const size_t used = m_block ? m_block->textSize : 0;
    rebuild(std::min(index, size()), line, false, size() + 1, checked(used + line.size()));
}

// The new text room is the old text size, less the replaced line, plus the new line.
void tTxtBuf::set(size_t index, std::string_view line)
{
    if (index >= size())
        throw std::out_of_range("tTxtBuf::set");
    rebuild(index, line, true, size(), m_block->textSize - (*this)[index].size() + line.size());
}

// For the lines "ab", "cd" and "e" the ends are 2, 4 and 5. erase(1) gives start 2 and removed 2,
// moves "e" to offset 2, and leaves the ends as 2 and 3 with a text size of 3.
void tTxtBuf::erase(size_t index)
{
    if (index >= size())
        throw std::out_of_range("tTxtBuf::erase");
    const size_t start = line_start(index);
    const uint32_t removed = ends()[index] - static_cast<uint32_t>(start);
    std::memmove(text() + start, text() + start + removed, m_block->textSize - start - removed);
    for (size_t i = index + 1; i < size(); ++i)
        ends()[i - 1] = ends()[i] - removed;
    m_block->textSize -= removed;
    --m_block->count;
    m_block->serial = NextSerial();
}

// The bytes of the dropped line stay in the block, and the text size falls back to the end of the
// new last line.
void tTxtBuf::pop_back()
{
    if (empty())
        return;
    --m_block->count;
    m_block->textSize = static_cast<uint32_t>(line_start(m_block->count));
    m_block->serial = NextSerial();
}

// A null block stays null, so Serial stays 0.
void tTxtBuf::clear()
{
    if (m_block) {
        m_block->count = m_block->textSize = 0;
        m_block->serial = NextSerial();
    }
}

void tTxtBuf::rebuild(size_t index, std::string_view line, bool replace, size_t lineCap, size_t textCap)
{
    tHead *old = m_block;
    tTxtBuf fresh;
    fresh.m_block = allocate(lineCap, textCap);
    // The lines before index move in two copies (their ends and their text), however many there are.
    const size_t before = std::min(index, size());
    fresh.copy_lines(*this, before);
    for (size_t i = before; i < size(); ++i) {
        if (i == index)
            fresh.push_back(line);
        if (i != index || !replace)
            fresh.push_back((*this)[i]);
    }
    if (index >= size())
        fresh.push_back(line);
    m_block = fresh.m_block;
    fresh.m_block = old; // freed by fresh, after line was copied
}

// The ends can be copied unchanged, because the first line of both lists starts at offset 0.
void tTxtBuf::copy_lines(const tTxtBuf &source, size_t count)
{
    if (count == 0)
        return;
    const size_t bytes = source.line_start(count);
    std::memcpy(ends(), source.ends(), count * sizeof(uint32_t));
    if (bytes > 0)
        std::memcpy(text(), source.text(), bytes);
    m_block->count = static_cast<uint32_t>(count);
    m_block->textSize = static_cast<uint32_t>(bytes);
}

std::vector<std::string> tTxtBuf::to_vector() const
{
    return {begin(), end()};
}

// Compares line by line as string views; lists with different counts are never equal.
bool tTxtBuf::operator==(const tTxtBuf &other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool tTxtBuf::operator==(const std::vector<std::string> &other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}
