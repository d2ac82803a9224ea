#pragma once
// The text lines of a verse or typed text kept in one heap block: the end offset of each line, then the text of
// all lines back to back. The loaded stores hold tens of thousands of verses, so one block each keeps them small.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Reads give a const std::string_view (so that an assignment to a read line does not compile); every change goes
// through a member. A view stays valid until the next change of the list.
class tTxtBuf {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const std::string_view;

        const_iterator() = default;
        const_iterator(const tTxtBuf *list, size_t index) : m_list(list), m_index(index) {}
        reference operator*() const { return (*m_list)[m_index]; }
        reference operator[](difference_type n) const { return (*m_list)[m_index + static_cast<size_t>(n)]; }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_index; return old; }
        const_iterator &operator+=(difference_type n) { m_index += static_cast<size_t>(n); return *this; }
        const_iterator &operator-=(difference_type n) { m_index -= static_cast<size_t>(n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }
        auto operator<=>(const const_iterator &other) const { return m_index <=> other.m_index; }

    private:
        const tTxtBuf *m_list = nullptr;
        size_t m_index = 0;
    };
    using value_type = std::string_view;
    using size_type = size_t;

    tTxtBuf() noexcept = default;
    tTxtBuf(std::initializer_list<std::string_view> lines);
    tTxtBuf(const std::vector<std::string> &lines);
    tTxtBuf(const tTxtBuf &other);
    tTxtBuf(tTxtBuf &&other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    tTxtBuf &operator=(const tTxtBuf &other);
    tTxtBuf &operator=(tTxtBuf &&other) noexcept;
    tTxtBuf &operator=(std::initializer_list<std::string_view> lines);
    tTxtBuf &operator=(const std::vector<std::string> &lines);
    ~tTxtBuf();

    size_t size() const { return m_block ? m_block->count : 0; }
    bool empty() const { return size() == 0; }
    const std::string_view operator[](size_t i) const;
    // Checked read: throws std::out_of_range for an index past the end.
    const std::string_view at(size_t i) const;
    const std::string_view front() const { return (*this)[0]; }
    const std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The line may be a view into this list.
    void push_back(std::string_view line);
    // Appends text to the last line (or adds it as the first), growing as push_back does: a line continued piece
    // by piece costs its length, not its square.
    void append_back(std::string_view text);
    void insert(size_t index, std::string_view line);
    void set(size_t index, std::string_view line);
    void erase(size_t index);
    void pop_back();
    // Drops the lines and keeps the block, as a vector keeps its capacity.
    void clear();
    template <typename It> void assign(It first, It last)
    {
        clear();
        for (; first != last; ++first)
            push_back(std::string_view(*first));
    }

    std::vector<std::string> to_vector() const;

    // A number that every change of the lines replaces and that no other list holds at the same time (0 for a
    // list that never held a line): what was made from the lines is current while it stays the same.
    uint32_t Serial() const { return m_block ? m_block->serial : 0; }

    bool operator==(const tTxtBuf &other) const;
    bool operator==(const std::vector<std::string> &other) const;

private:
    // The block: this head, lineCap end offsets, then textCap bytes of text. A copy gets an exact-size block.
    struct tHead {
        uint32_t count;
        uint32_t lineCap;
        uint32_t textSize;
        uint32_t textCap;
        uint32_t serial;
    };
    uint32_t *ends() const { return reinterpret_cast<uint32_t *>(m_block + 1); }
    char *text() const { return reinterpret_cast<char *>(ends() + m_block->lineCap); }
    size_t line_start(size_t i) const { return i == 0 ? 0 : ends()[i - 1]; }
    static tHead *allocate(size_t lineCap, size_t textCap);
    // Moves the lines into a new block with these capacities, with line put in at index: replacing the line
    // there, or inserted before it. The old block is freed last, so line may lie in it.
    void rebuild(size_t index, std::string_view line, bool replace, size_t lineCap, size_t textCap);
    template <typename Range> void assign_range(const Range &lines);
    // Into this empty list with room enough: the first count lines of source, in two copies.
    void copy_lines(const tTxtBuf &source, size_t count);

    tHead *m_block = nullptr;
};
