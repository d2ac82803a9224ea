/*
 * Runs the symbol picker and the background scan that trims its grid. The scan thread removes rows
 * from the shared row table, asking tScriptCoverage which code points show, or reads the kept rows
 * from the cache and writes a complete scan back. The dialog's model reads that table through
 * SymbolRows() under its lock, while the form keeps its own row count. A one-second timer takes
 * the table's change flag and shrinks the model, so the grid lags the table by up to a timer tick.
 * Execute shows the quick and recent symbols, runs the dialog modally and, on OK, moves the chosen
 * code point to the front of the recent symbols.
 */
#include "editors/uSymbolForm.h"

#include "core/uRoutines.h"
#include "editors/uSymbolFormCache.h"
#include "platform/gui/uDialogRunner.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <malloc.h>

namespace {

const char *const GridFontName = "Helvetica";
// One size for the grid's columns and rows, with the recent and quick panels four pixels larger.
constexpr int CellSize = 32;
constexpr int GridFontPx = 30;
constexpr int CharPanelFontPx = 100;
constexpr int PanelFontPx = 24;
constexpr int FirstColumn = 2; // the space in the row of 30 .. 39
constexpr int ScanFontPx = 16;
// What the scan tests, for the cache's key: a change here must not reuse a result of the old test.
const char *const ScanRule = "Helvetica 16px, a row stays when one of its pickable code points is in the font";

// Both the quick and the recent symbols start from this, so the recent list first equals the
// default quick list.
tQuickSymbols DefaultSymbols()
{
    tQuickSymbols s{};
    SetDefaultSymbols(s);
    return s;
}

// The module's state for the run. The scan thread is declared last, so it is stopped before the rows go.
tQuickSymbols g_quick = DefaultSymbols();
tQuickSymbols g_recent = DefaultSymbols();
tSymbolRows g_rows;
std::atomic<bool> g_scanning{false};
std::atomic<tSymbolScan> g_lastScan{tSymbolScan::Stopped};
std::jthread g_scan;

QFont GridFont(int pixelSize)
{
    QFont font(GridFontName);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

bool IsPickableSymbol(int32_t codePoint)
{
    // Code points above 0xFFFF are refused even when printable, as are zero and negative values,
    // so CellCodePoint's -1 is never pickable.
    return codePoint > 0 && codePoint <= 0xFFFF && QChar::isPrint(static_cast<char32_t>(codePoint));
}

std::string SymbolText(int32_t codePoint)
{
    if (!IsPickableSymbol(codePoint))
        return {};
    const char32_t cp = static_cast<char32_t>(codePoint);
    return StdStr(QString::fromUcs4(&cp, 1));
}

tQuickSymbols &QuickSymbols()
{
    return g_quick;
}

const tQuickSymbols &RecentSymbols()
{
    return g_recent;
}

void PushRecentSymbol(tQuickSymbols &recent, int32_t codePoint)
{
    // The symbols before the old place (or all but the last) move down one place.
    size_t place = recent.size() - 1;
    // The last place is not searched: an equal symbol there gets place size - 1 anyway. Example:
    // pushing C into A B C D ... finds place 2, moves B to place 2 and A to place 1, giving C A B
    // D ... .
    for (size_t i = 0; i + 1 < recent.size(); ++i)
        if (recent[i] == codePoint) {
            place = i;
            break;
        }
    for (size_t i = place; i > 0; --i)
        recent[i] = recent[i - 1];
    recent[0] = codePoint;
}

// ---- the rows and their scan

tSymbolRows::tSymbolRows()
{
    // Row i stands for the code points 10 i .. 10 i + 9, so the table starts as 0 .. 6553 in
    // order.
    Reset();
}

void tSymbolRows::Reset()
{
    std::lock_guard lock(m_lock);
    m_rows.resize(InitialCount);
    for (int i = 0; i < InitialCount; ++i)
        m_rows[i] = i;
    // The form's grid also starts at InitialCount rows, so a reset table reports no change to it.
    m_changed = false;
}

int tSymbolRows::Count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_rows.size());
}

int tSymbolRows::RowAt(int i) const
{
    std::lock_guard lock(m_lock);
    // The grid may ask for a position the scan has already removed before the timer has shrunk the
    // model; -1 marks it as empty.
    return i >= 0 && i < static_cast<int>(m_rows.size()) ? m_rows[i] : -1;
}

bool tSymbolRows::TakeChanged(int &count)
{
    std::lock_guard lock(m_lock);
    if (!m_changed)
        return false;
    m_changed = false;
    // The count is the size now, after however many removals happened since the last call.
    count = static_cast<int>(m_rows.size());
    return true;
}

bool tSymbolRows::Scan(const std::function<bool(char32_t)> &drawable, std::stop_token stop)
{
    // Only this scan changes the table, so it reads it without the lock.
    for (size_t i = 0; i < m_rows.size();) {
        if (stop.stop_requested())
            return false;
        // The index i only moves on when a row stays; after an erase the next row slides into
        // place i. A stop leaves the untested rows in the table.
        const int32_t first = m_rows[i] * 10;
        bool any = false;
        // The test ends at the first code point drawable accepts. For row 6553 only 65530 .. 65535
        // are tried, as the bound stops at 0xFFFF.
        for (int32_t cp = first; cp < first + 10 && cp <= 0xFFFF && !any; ++cp)
            any = drawable(static_cast<char32_t>(cp));
        if (any) {
            ++i;
            continue;
        }
        // The lock is taken only around the erase, so the GUI thread never sees the vector
        // mid-change, while this thread's own reads need none.
        std::lock_guard lock(m_lock);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
        m_changed = true;
    }
    return true;
}

void tSymbolRows::KeepOnly(const std::vector<int32_t> &rows)
{
    std::lock_guard lock(m_lock);
    const size_t before = m_rows.size();
    // binary_search needs rows in ascending order, which ReadSymbolCache checks as it reads.
    std::erase_if(m_rows, [&rows](int32_t row) { return !std::binary_search(rows.begin(), rows.end(), row); });
    // An earlier change not yet taken by the timer is kept, not overwritten.
    m_changed = m_changed || m_rows.size() != before;
}

std::vector<int32_t> tSymbolRows::Rows() const
{
    std::lock_guard lock(m_lock);
    return m_rows;
}

tSymbolRows &SymbolRows()
{
    return g_rows;
}

tSymbolScan ScanSymbolRows(tSymbolRows &rows, const std::function<bool(char32_t)> &drawable, std::stop_token stop,
                           const std::string &cacheFile, const std::string &key)
{
    // A cache hit never calls drawable, so no font is asked and stop is not checked.
    if (const std::optional<std::vector<int32_t>> kept = ReadSymbolCache(cacheFile, key)) {
        rows.KeepOnly(*kept);
        return tSymbolScan::FromCache;
    }
    if (!rows.Scan(drawable, stop))
        return tSymbolScan::Stopped;
    // Only a complete scan reaches this write; a stopped one returns before it.
    WriteSymbolCache(cacheFile, key, rows.Rows()); // when it cannot be written, the next start scans again
    return tSymbolScan::Scanned;
}

// m_shown is indexed by code point over 0 .. 0xFFFF, m_asked by QChar's script value.
tScriptCoverage::tScriptCoverage(QFont font)
    : m_font(std::move(font)), m_shown(0x10000, false), m_asked(QChar::ScriptCount, false)
{
}

bool tScriptCoverage::Shows(char32_t cp, std::stop_token stop)
{
    if (!IsPickableSymbol(static_cast<int32_t>(cp)))
        return false;
    const int script = QChar::script(cp);
    if (!m_asked[script] && !AskScript(script, stop))
        return true;
    // m_shown is read only for a script whose asking completed, so the values written during a
    // stopped pass are never used.
    return m_shown[cp];
}

bool tScriptCoverage::AskScript(int script, std::stop_token stop)
{
    bool complete = true;
    {
        const QFontMetrics metrics(m_font);
        // Each asked script walks all 65536 code points once, keeping only those of its own script
        // that are pickable.
        for (char32_t cp = 0; cp <= 0xFFFF && complete; ++cp) {
            if (QChar::script(cp) != script || !IsPickableSymbol(static_cast<int32_t>(cp)))
                continue;
            // On a stop the loop ends with complete false; the script stays unasked and will be
            // asked again in full.
            complete = !stop.stop_requested();
            m_shown[cp] = complete && metrics.inFontUcs4(cp);
        }
    }
    // The script's font engines and the fallback fonts it loaded go with this thread's font cache; Qt makes a new
    // one at the next question.
    QFont::cleanup();
    m_asked[script] = complete;
    return complete;
}

void StartSymbThread()
{
    // Stopping first keeps a single scan thread writing g_rows. The table is not reset, so a new
    // scan starts from the rows an earlier one left.
    StopSymbThread();
    // Set before the thread starts, so SymbThreadRunning is true as soon as this returns.
    g_scanning = true;
    g_scan = std::jthread([](std::stop_token stop) {
        // The grid's font with its fallbacks: a row stays when it holds a character the grid can show. Asking
        // the font database costs up to a second of processor time, so the result is kept for the next start.
        tScriptCoverage coverage(GridFont(ScanFontPx));
        const auto shown = [&coverage, &stop](char32_t cp) { return coverage.Shows(cp, stop); };
        g_lastScan = ScanSymbolRows(g_rows, shown, stop, SymbolCacheFile(), InstalledFontsKey(ScanRule));
        // What the scan freed lies among what outlives it (the font database's lists of fallback fonts, kept for
        // the run): the pages of it are given back once, off the GUI thread.
        malloc_trim(0);
        // Cleared by the thread itself on every path out of the scan, stopped or not.
        g_scanning = false;
    });
}

void StopSymbThread()
{
    if (!g_scan.joinable())
        return;
    g_scan.request_stop();
    g_scan.join();
    // Also cleared here after the join, in case the thread was stopped before it could clear it.
    g_scanning = false;
}

bool SymbThreadRunning()
{
    return g_scanning;
}

tSymbolScan LastSymbolScan()
{
    return g_lastScan;
}

int32_t SelectSymbol()
{
    // A new form for each call; the quick and recent symbols live in module state and outlast it.
    TSymbolForm form;
    return form.Execute();
}

// ---- the grid

// Ten character columns; the vertical header is the fixed column of row labels.
class tSymbolGridModel final : public QAbstractTableModel {
public:
    explicit tSymbolGridModel(TSymbolForm &form) : QAbstractTableModel(&form), m_form(form) {}

    // The count is the form's m_gridRows, not the table's size, so the model's rows change only
    // through Shrink, between beginRemoveRows and endRemoveRows.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_form.m_gridRows; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 10; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        // A cell with no pickable code point gets empty text through SymbolText.
        return QStr(SymbolText(m_form.CellCodePoint(index.row(), index.column())));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(orientation == Qt::Horizontal ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::FontRole)
            return m_form.font(); // the titles and row labels in the default size
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return QString::number(section);
        const int row = SymbolRows().RowAt(section);
        return row < 0 ? QString() : QString::number(row * 10);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // A row past the shrunken table cannot be selected.
        return SymbolRows().RowAt(index.row()) < 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // The table has shrunk to count rows: the grid loses its last rows and redraws the rest.
    void Shrink(int count)
    {
        const int old = m_form.m_gridRows;
        if (count < old) {
            // Example: old 6554 and count 6000 removes grid rows 6000 .. 6553.
            beginRemoveRows({}, count, old - 1);
            m_form.m_gridRows = count;
            endRemoveRows();
        }
        if (count > 0) {
            // Rows were removed from the middle of the table, so every remaining position may now
            // show another row number; all cells and labels are redrawn.
            emit dataChanged(index(0, 0), index(count - 1, 9));
            emit headerDataChanged(Qt::Vertical, 0, count - 1);
        }
    }

private:
    TSymbolForm &m_form;
};

// ---- the dialog

TSymbolForm::TSymbolForm(QWidget *parent) : QDialog(parent)
{
    FormCreate();
}

TSymbolForm::~TSymbolForm() = default;

void TSymbolForm::FormCreate()
{
    setObjectName("SymbolForm");
    setWindowTitle("Szimbólumok");
    auto *rows = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    rows->addLayout(top, 1);

    m_model = new tSymbolGridModel(*this);
    SymbGrid = new QTableView(this);
    SymbGrid->setObjectName("SymbGrid");
    SymbGrid->setModel(m_model);
    SymbGrid->setFont(GridFont(GridFontPx));
    SymbGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SymbGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SymbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SymbGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SymbGrid->horizontalHeader()->setDefaultSectionSize(CellSize);
    SymbGrid->horizontalHeader()->setHighlightSections(false);
    SymbGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SymbGrid->verticalHeader()->setDefaultSectionSize(CellSize);
    SymbGrid->verticalHeader()->setHighlightSections(false);
    // The row labels are drawn in the dialog's font, as headerData returns it, so the width is
    // measured in that font.
    SymbGrid->verticalHeader()->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("655300") + 4);
    SymbGrid->setFixedWidth(SymbGrid->verticalHeader()->minimumWidth() + 10 * CellSize + 24);
    top->addWidget(SymbGrid);
    // currentChanged fires on keyboard moves as well as clicks, so the arrow keys also change the
    // choice.
    connect(SymbGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SymbGridSelection(); });
    connect(SymbGrid, &QTableView::doubleClicked, this, [this] { OkBtn->click(); });

    auto *right = new QVBoxLayout;
    top->addLayout(right);
    CharPanel = new QLabel(this);
    CharPanel->setObjectName("CharPanel");
    CharPanel->setFont(GridFont(CharPanelFontPx));
    CharPanel->setAlignment(Qt::AlignCenter);
    CharPanel->setFrameShape(QFrame::Panel);
    CharPanel->setMinimumSize(160, 140);
    right->addWidget(CharPanel, 1);

    auto *panels = new QGridLayout;
    right->addLayout(panels);
    panels->addWidget(new QLabel("Utoljára használt:", this), 0, 0, 1, 9);
    panels->addWidget(new QLabel("Gyorsbillentyűk (Ctrl+1..9):", this), 2, 0, 1, 9);
    for (int i = 0; i < 9; ++i) {
        Last[i] = MakePanel("Last", i + 1);
        Fix[i] = MakePanel("Fix", i + 1);
        Ena[i] = new QRadioButton(QString("&%1").arg(i + 1), this);
        Ena[i]->setObjectName(QString("Ena%1").arg(i + 1));
        // Tags are 1-based; m_ena 0 means no slot is chosen.
        connect(Ena[i], &QRadioButton::clicked, this, [this, i] { EnaClick(i + 1); });
        panels->addWidget(Last[i], 1, i);
        panels->addWidget(Fix[i], 3, i);
        panels->addWidget(Ena[i], 4, i);
    }
    ModBtn = new QPushButton("&Módosít", this);
    ModBtn->setObjectName("ModBtn");
    connect(ModBtn, &QPushButton::clicked, this, [this] { ModBtnClick(); });
    right->addWidget(ModBtn, 0, Qt::AlignLeft);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    OkBtn = buttons.OkBtn;
    CancelBtn = buttons.CancelBtn;
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    rows->addLayout(buttons.Row);

    Tmr = new QTimer(this);
    Tmr->setObjectName("Tmr");
    Tmr->setInterval(1000);
    connect(Tmr, &QTimer::timeout, this, [this] { TmrTimer(); });
    resize(760, 520);
}

QLabel *TSymbolForm::MakePanel(const char *prefix, int tag)
{
    auto *panel = new QLabel(this);
    panel->setObjectName(QString("%1%2").arg(prefix).arg(tag));
    // eventFilter finds the panels by this property; other objects lack it.
    panel->setProperty("tag", tag);
    panel->setFont(GridFont(PanelFontPx));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setFixedSize(CellSize + 4, CellSize + 4);
    panel->installEventFilter(this);
    return panel;
}

int32_t TSymbolForm::Execute()
{
    // With auto-exclusive on, a checked radio button cannot be unchecked, so it is turned off
    // around the reset.
    for (QRadioButton *ena : Ena) {
        ena->setAutoExclusive(false);
        ena->setChecked(false);
        ena->setAutoExclusive(true);
    }
    m_ena = 0;
    // Modify stays disabled until a slot is picked with EnaClick.
    ModBtn->setEnabled(false);
    ShowPanels();
    TmrTimer(); // what the scan removed before the dialog opened
    Choose(' ');
    // This fires currentChanged and so calls Choose for the cell; when the cell holds no pickable
    // code point, the space chosen just before remains.
    SymbGrid->setCurrentIndex(m_model->index(0, FirstColumn));
    Tmr->start();
    const bool ok = RunDialog(*this) == QDialog::Accepted;
    Tmr->stop();
    if (!ok)
        return 0;
    // The recent list changes only on OK, never on cancel.
    PushRecentSymbol(g_recent, m_chosen);
    return m_chosen;
}

void TSymbolForm::ShowPanels()
{
    for (int i = 0; i < 9; ++i) {
        Last[i]->setText(QStr(SymbolText(g_recent[i])));
        Fix[i]->setText(QStr(SymbolText(g_quick[i])));
    }
}

int32_t TSymbolForm::CellCodePoint(int row, int column) const
{
    const int number = SymbolRows().RowAt(row);
    if (number < 0 || column < 0 || column > 9)
        return -1;
    // Example: a grid row whose row number is 3, column 2, gives 32.
    const int32_t cp = number * 10 + column;
    // Row 6553, columns 6 .. 9, would give 65536 .. 65539, past the table's code points.
    return cp <= 0xFFFF ? cp : -1;
}

void TSymbolForm::Choose(int32_t codePoint)
{
    // Only what can be inserted is chosen; anything else leaves the choice as it was.
    if (!IsPickableSymbol(codePoint))
        return;
    m_chosen = codePoint;
    CharPanel->setText(QStr(SymbolText(codePoint)));
}

void TSymbolForm::SymbGridSelection()
{
    const QModelIndex cell = SymbGrid->currentIndex();
    if (cell.isValid())
        Choose(CellCodePoint(cell.row(), cell.column()));
}

void TSymbolForm::EnaClick(int tag)
{
    m_ena = tag;
    ModBtn->setEnabled(true);
}

void TSymbolForm::ModBtnClick()
{
    if (m_ena < 1 || m_ena > 9 || !IsPickableSymbol(m_chosen))
        return;
    g_quick[m_ena - 1] = m_chosen;
    // The panel text already holds SymbolText of m_chosen, set by Choose.
    Fix[m_ena - 1]->setText(CharPanel->text());
}

void TSymbolForm::TmrTimer()
{
    int count = 0;
    if (SymbolRows().TakeChanged(count))
        static_cast<tSymbolGridModel *>(m_model)->Shrink(count);
}

bool TSymbolForm::eventFilter(QObject *watched, QEvent *event)
{
    const QVariant tag = watched->property("tag");
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    // Anything other than a left press or left double click on a panel goes on to QDialog's
    // handling.
    if (!tag.isValid() || (!press && !dbl) || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    const int i = tag.toInt() - 1;
    const bool isLast = watched->objectName().startsWith("Last");
    // Tags run 1 .. 9, so i indexes 0 .. 8 of the nine symbols.
    Choose(isLast ? g_recent[i] : g_quick[i]);
    // A double click delivers a press first, which has already chosen the symbol, so here it only
    // accepts.
    if (dbl)
        accept();
    // The press is consumed, so the panel itself never handles it.
    return true;
}
