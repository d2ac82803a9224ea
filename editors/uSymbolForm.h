#pragma once
// The symbol picker ("Szimbólumok"): a special character for a verse, chosen from a grid of code points ten to a
// row, from the nine recent symbols or from the nine quick symbols that Ctrl+1..9 insert in the verse editor. A
// scan thread started with the program drops the grid rows the font cannot draw, so the grid shrinks as it runs.

#include "core/uSymbolDefaults.h"

#include <QDialog>
#include <QFont>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

class QAbstractTableModel;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

// Only these can be chosen, stored as quick symbols and inserted: printable code points up to 0xFFFF.
bool IsPickableSymbol(int32_t codePoint);
// The UTF-8 of a pickable code point; empty for any other.
std::string SymbolText(int32_t codePoint);

// The nine quick symbols of the run, which the main window exchanges with the current profile around each use of
// the verse editor; and the nine recent symbols, newest first (at start the default quick symbols).
tQuickSymbols &QuickSymbols();
const tQuickSymbols &RecentSymbols();
// Puts codePoint at the front of recent: an equal symbol among the first eight leaves its place, otherwise the
// ninth drops out.
void PushRecentSymbol(tQuickSymbols &recent, int32_t codePoint);

// The grid's rows: row number r stands for the code points 10 r .. 10 r + 9. Only the scan removes rows; it reads
// its own table without the lock and takes the lock for each removal, while every reader on the GUI thread takes it.
class tSymbolRows {
public:
    static constexpr int InitialCount = 6554; // code points 0 .. 65539

    tSymbolRows();
    // Every row back, as at start.
    void Reset();
    int Count() const;
    // The row number at grid position i, or -1 past the table (the grid may not have shrunk yet).
    int RowAt(int i) const;
    // When rows were removed since the last call: true once, with the count they left.
    bool TakeChanged(int &count);
    // Removes every row none of whose code points drawable accepts, until stop is requested; false when it
    // stopped before the end.
    bool Scan(const std::function<bool(char32_t)> &drawable, std::stop_token stop);
    // Keeps only the rows listed (ascending) in one step: a complete scan's result read back.
    void KeepOnly(const std::vector<int32_t> &rows);
    std::vector<int32_t> Rows() const;

private:
    mutable std::mutex m_lock;
    std::vector<int32_t> m_rows;
    bool m_changed = false;
};
tSymbolRows &SymbolRows();

// How a scan found its rows: scanned in full (and its result kept in the cache), read from the cache, or
// stopped before the end (nothing kept).
enum class tSymbolScan { Scanned, FromCache, Stopped };
// A scan's work: the rows cacheFile holds under key when it holds them, else a scan with drawable whose
// complete result goes into cacheFile.
tSymbolScan ScanSymbolRows(tSymbolRows &rows, const std::function<bool(char32_t)> &drawable, std::stop_token stop,
                           const std::string &cacheFile, const std::string &key);

// Which code points a font shows, its fallback fonts included, asked one script at a time as drawn text asks: each
// script has fallback fonts of its own. The font engines a script needed are let go before the next script is
// asked, so that the scan never holds the fallback fonts of every script at once. For the scan's thread: letting
// them go empties that thread's font cache.
class tScriptCoverage {
public:
    explicit tScriptCoverage(QFont font);
    // Whether the font shows the pickable code point cp. The first code point of a script asks for all the pickable
    // code points of that script. A stop requested meanwhile leaves the script unasked and answers true, so that a
    // stopped scan removes no row it did not test.
    bool Shows(char32_t cp, std::stop_token stop);

private:
    bool AskScript(int script, std::stop_token stop);

    QFont m_font;
    std::vector<bool> m_shown; // per code point up to 0xFFFF
    std::vector<bool> m_asked; // per script
};

// Stops a running scan, then starts a new one over the rows in the grid's font.
void StartSymbThread();
// Asks a running scan to stop and waits until it has ended.
void StopSymbThread();
bool SymbThreadRunning();
// How the last scan thread found its rows (Stopped before any ran).
tSymbolScan LastSymbolScan();

// Runs the picker: the chosen code point, or 0 when it was cancelled.
int32_t SelectSymbol();

class TSymbolForm : public QDialog {
public:
    explicit TSymbolForm(QWidget *parent = nullptr);
    ~TSymbolForm() override;

    // Runs the dialog modally: the chosen code point (moved to the front of the recent symbols) or 0.
    int32_t Execute();
    int32_t Chosen() const { return m_chosen; }
    // The 1000 ms timer: takes the row count when the scan has changed it.
    void TmrTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class tSymbolGridModel;

    void FormCreate();
    QLabel *MakePanel(const char *prefix, int tag);
    void SymbGridSelection();
    void Choose(int32_t codePoint);
    void EnaClick(int tag);
    void ModBtnClick();
    void ShowPanels();
    // The code point of a grid cell, or -1 where there is none to pick.
    int32_t CellCodePoint(int row, int column) const;

    QTableView *SymbGrid = nullptr;
    QAbstractTableModel *m_model = nullptr;
    QLabel *CharPanel = nullptr;
    std::array<QLabel *, 9> Last{};
    std::array<QLabel *, 9> Fix{};
    std::array<QRadioButton *, 9> Ena{};
    QPushButton *ModBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer *Tmr = nullptr;

    int32_t m_chosen = ' ';
    int m_gridRows = tSymbolRows::InitialCount;
    int m_ena = 0;
};
