#pragma once
// The flags list: a custom-drawn list whose rows each carry a text and up to 31 check boxes in columns before it,
// one 32-bit flag word per row (column j shows bit j). The settings dialog shows a profile's store flags in it.

#include <QFrame>
#include <cstdint>
#include <string>
#include <vector>

class QScrollBar;
class tControlBase;

class tLmrFlagsList : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxColumns = 31;

    explicit tLmrFlagsList(QWidget *parent = nullptr);

    int32_t RowCount() const { return int32_t(m_flags.size()); }
    void SetRowCount(int32_t n);
    int32_t ColCount() const { return m_colCount; }
    void SetColCount(int32_t n);
    int32_t RowIndex() const { return m_rowIndex; }
    void SetRowIndex(int32_t i);
    int32_t ColIndex() const { return m_colIndex; }
    void SetColIndex(int32_t j);
    int32_t ItemHeight() const { return m_itemHeight; }
    // Below 1: the height of the list's font.
    void SetItemHeight(int32_t h);
    int32_t TopIndex() const { return m_topIndex; }
    void SetTopIndex(int32_t i);

    // Row i outside the rows throws std::out_of_range("Invalid index"); a flag j outside 0..31 "Invalid flag index".
    std::string GetItemText(int32_t i) const;
    void SetItemText(int32_t i, const std::string &text);
    uint32_t GetFlags(int32_t i) const;
    void SetFlags(int32_t i, uint32_t word);
    bool GetFlag(int32_t i, int32_t j) const;
    void SetFlag(int32_t i, int32_t j, bool on);

    // The surface that draws the rows and takes keys, clicks and wheel turns.
    tControlBase *Surface() const { return m_surface; }
    QScrollBar *ScrollBar() const { return m_scrollBar; }

private:
    // Builds the scroll bar and the surface.
    void CreateControls();
    void Paint();
    void UpdateScrollBar();
    void MakeRowVisible();
    bool KeyDown(int key);
    void MouseDown(const QPoint &pos);
    void CheckRow(int32_t i) const;
    void Toggle(int32_t i, int32_t j);

    QScrollBar *m_scrollBar = nullptr;
    tControlBase *m_surface = nullptr;
    int32_t m_colCount = 0;
    int32_t m_rowIndex = -1;
    int32_t m_colIndex = 0;
    int32_t m_itemHeight = 0;
    int32_t m_topIndex = 0;
    std::vector<uint32_t> m_flags;
    std::vector<std::string> m_texts;
};
