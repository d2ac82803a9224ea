/*
 * Runs the function-key page and the Lumoraak page. The function-key page edits a tFxxCache copy
 * of the profile's slots; list row r shows slot r + 1. Its item button goes through a slide
 * chooser handed in from outside, and its whole-store button runs a tSetupLmrForm over the
 * globals' store list. The Lumoraak page shows one row per loaded store in a three-column flags
 * list and maps its checks to and from the profile's LmrFlags words. Its captions and arrows are
 * placed again on every show and resize.
 */
#include "setup/uSetupFormStores.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "setup/uSetupFormTools.h"
#include "setup/uSetupLmr.h"
#include "store/uLmrFlagsList.h"
#include "store/uTxTar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// ---- the function-key cache

void tFxxCache::Load(const tProfil &profil)
{
    m_items = profil.Fxx;
    m_isKotet = profil.FxxIsKotet;
}

void tFxxCache::Store(tProfil &profil) const
{
    profil.Fxx = m_items;
    profil.FxxIsKotet = m_isKotet;
}

void tFxxCache::Set(int n, tFxxItem item, bool wholeStore)
{
    // n is 1-based and unchecked; the page passes list row + 1.
    m_items[size_t(n - 1)] = std::move(item);
    m_isKotet[size_t(n - 1)] = wholeStore;
}

// Example: a whole-store slot 3 holding a verse of store "X" gives "F3 X", and with no verse it
// gives "F3 (fő énekrend)"; an empty item slot 3 gives just "F3".
std::string tFxxCache::FxCaption(int n) const
{
    const std::string key = "F" + std::to_string(n);
    const tTxBase *item = Item(n).get();
    if (IsKotet(n)) {
        const auto *verse = dynamic_cast<const tVersszak *>(item);
        const tKotet *store = verse ? verse->Store() : nullptr;
        return store ? key + " " + store->Name : key + " (fő énekrend)";
    }
    return item ? key + " " + item->FullTitle() : key;
}

// ---- "Funkcióbillentyűk"

tSetupFxxPage::tSetupFxxPage(tGlobals &globals)
    : m_globals(globals),
      m_fxCk(NamedCheckBox("FxCk", "Funkcióbillentyűk használata", this)),
      m_hideFxxCk(NamedCheckBox("HideFxxCk", "Funkcióbillentyűk elrejtése", this)),
      m_fxLst(new QListWidget(this))
{
    m_fxLst->setObjectName("FxLst");
    // Rows are created once from the empty cache, so ShowRow later finds an item for every row and
    // only rewrites its text.
    for (int n = 1; n <= FxxSlots; ++n)
        m_fxLst->addItem(QStr(m_cache.FxCaption(n)));
    auto *fxBtn = new QPushButton("Módosít", this);
    fxBtn->setObjectName("FxBtn");
    auto *fxKotetBtn = new QPushButton("Egész kötet", this);
    fxKotetBtn->setObjectName("FxKotetBtn");

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(fxBtn);
    buttons->addWidget(fxKotetBtn);
    buttons->addStretch(1);
    auto *keys = new QHBoxLayout;
    keys->addWidget(m_fxLst, 1);
    keys->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fxCk);
    layout->addWidget(m_hideFxxCk);
    layout->addLayout(keys, 1);

    connect(fxBtn, &QPushButton::clicked, this, &tSetupFxxPage::FxBtnClick);
    connect(fxKotetBtn, &QPushButton::clicked, this, &tSetupFxxPage::FxKotetBtnClick);
}

void tSetupFxxPage::LoadProfil(const tProfil &profil)
{
    m_fxCk->setChecked(profil.FxxGrp);
    m_hideFxxCk->setChecked(profil.HideFxx);
    m_cache.Load(profil);
    for (int row = 0; row < FxxSlots; ++row)
        ShowRow(row);
    // Row 0 is selected so both buttons have a current row to act on.
    m_fxLst->setCurrentRow(0);
}

void tSetupFxxPage::StoreProfil(tProfil &profil) const
{
    profil.FxxGrp = m_fxCk->isChecked();
    profil.HideFxx = m_hideFxxCk->isChecked();
    m_cache.Store(profil);
}

void tSetupFxxPage::ShowRow(int row)
{
    m_fxLst->item(row)->setText(QStr(m_cache.FxCaption(row + 1)));
}

void tSetupFxxPage::FxBtnClick()
{
    const int row = m_fxLst->currentRow();
    if (row < 0 || !m_slideChooser)
        return;
    const tFxxItem old = m_cache.Item(row + 1);
    // The chooser works on a clone, so edits the operator cancels leave the cached item untouched.
    const tFxxItem current = MakeFxxItem(CloneItem(old.get()));
    tFxxItem chosen;
    const int result = m_slideChooser(current, chosen);
    // −1 empties the slot, a positive result takes chosen, and 0 (Cancel) keeps old.
    const tFxxItem next = result < 0 ? tFxxItem() : result > 0 ? chosen : old;
    // Cancel, or deleting an already empty slot, leaves the same pointer, and nothing is stored;
    // any other result clears the slot's whole-store flag.
    if (next.get() == old.get())
        return;
    m_cache.Set(row + 1, next, false);
    ShowRow(row);
}

void tSetupFxxPage::FxKotetBtnClick()
{
    const int row = m_fxLst->currentRow();
    if (row < 0)
        return;
    const tFxxItem old = m_cache.Item(row + 1);
    // Starting from old lets the chooser preselect old's store.
    tFxxItem chosen = old;
    tSetupLmrForm chooser(m_globals.KotetList(), this);
    // A non-null pick equal to old changes nothing; a null pick (the main song order, or no stores
    // with an empty old slot) always passes and marks the slot whole-store.
    if (!chooser.Execute(chosen) || (chosen && chosen.get() == old.get()))
        return;
    m_cache.Set(row + 1, std::move(chosen), true);
    ShowRow(row);
}

// ---- "Lumoraak"

void tLumoraArrows::SetArrows(std::vector<QPoint> captions, int panelTop)
{
    m_captions = std::move(captions);
    m_panelTop = panelTop;
    update();
}

// Example with x = 50 and t = 100: the line runs down to y = 99, the head rows are at y = 98 from
// 49 to 51, at 97 from 48 to 52 and at 96 from 47 to 53, widest on top.
void tLumoraArrows::LumoraArrowsPaint()
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int t = m_panelTop;
    for (const QPoint &caption : m_captions) {
        const int x = caption.x();
        painter.drawLine(x, caption.y(), x, t - 1);
        // A three-row head pointing down; each row's right end point is left out.
        for (int row = 0; row < 3; ++row)
            painter.drawLine(x - 1 - row, t - 2 - row, x + 1 + row, t - 2 - row);
    }
}

tSetupLmrPage::tSetupLmrPage(tGlobals &globals)
    : m_globals(globals),
      m_arrows(new tLumoraArrows(this)),
      m_panel(new QWidget(this)),
      m_flags(new tLmrFlagsList(m_panel))
{
    m_arrows->setObjectName("LumoraArrows");
    m_panel->setObjectName("LumoraPanel");
    m_flags->setObjectName("LmrFlagsList");
    // Columns 0, 1 and 2 are shown, in the song-order list and favourite, matching the captions
    // and the flag indexes used in LoadProfil and StoreProfil.
    m_flags->SetColCount(3);
    auto *fill = new QVBoxLayout(m_panel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_flags);
    const char *captions[] = {"Megjelenítendő", "Énekrend-listába", "Kiemeltek"};
    for (size_t i = 0; i < m_captions.size(); ++i) {
        m_captions[i] = new QLabel(QString::fromUtf8(captions[i]), this);
        m_captions[i]->setObjectName(QString("LumoraLbl%1").arg(i + 1));
        m_captions[i]->adjustSize();
    }
}

void tSetupLmrPage::LoadProfil(const tProfil &profil)
{
    const tKotetList *stores = m_globals.KotetList();
    const int n = stores ? int(stores->size()) : 0;
    m_flags->SetRowCount(n);
    for (int i = 0; i < n; ++i) {
        m_flags->SetItemText(i, (*stores)[size_t(i)]->Name);
        // Stores beyond the profile's saved words show LmrFlag::Default.
        const int32_t word = i < int(profil.LmrFlags.size()) ? profil.LmrFlags[size_t(i)] : LmrFlag::Default;
        m_flags->SetFlag(i, 0, IsLmrShown(word));
        m_flags->SetFlag(i, 1, IsLmrInSongLst(word));
        m_flags->SetFlag(i, 2, IsLmrFavorite(word));
    }
    // An existing selection is kept; the first row is selected only when there is none.
    if (n > 0 && m_flags->RowIndex() < 0)
        m_flags->SetRowIndex(0);
}

void tSetupLmrPage::StoreProfil(tProfil &profil) const
{
    // Only rows that have a saved word are written; rows shown from defaults are not appended.
    // Each bit is set or cleared on its own, so the word's other bits stay.
    const int n = std::min(m_flags->RowCount(), int32_t(profil.LmrFlags.size()));
    for (int i = 0; i < n; ++i) {
        int32_t &word = profil.LmrFlags[size_t(i)];
        word = m_flags->GetFlag(i, 0) ? SetLmrShown(word) : ClearLmrShown(word);
        word = m_flags->GetFlag(i, 1) ? SetLmrInSongLst(word) : ClearLmrInSongLst(word);
        word = m_flags->GetFlag(i, 2) ? SetLmrFavorite(word) : ClearLmrFavorite(word);
    }
}

void tSetupLmrPage::resizeEvent(QResizeEvent *event)
{
    // Positions depend on the page size and on the list's item height, so they are recomputed on
    // both resize and show.
    tSetupPage::resizeEvent(event);
    PlaceCaptions();
}

void tSetupLmrPage::showEvent(QShowEvent *event)
{
    tSetupPage::showEvent(event);
    PlaceCaptions();
}

void tSetupLmrPage::PlaceCaptions()
{
    constexpr int kMargin = 8, kGap = 2, kArrowRoom = 10;
    const int labelHeight = m_captions[0]->sizeHint().height();
    // Example: labelHeight 16 gives 8 + 3 × 18 + 10 = 72.
    const int panelTop = kMargin + 3 * (labelHeight + kGap) + kArrowRoom;
    m_panel->setGeometry(kMargin, panelTop, std::max(0, width() - 2 * kMargin),
                         std::max(0, height() - panelTop - kMargin));
    m_arrows->setGeometry(0, 0, width(), panelTop);
    // The arrow strip covers the captions' area, so it is lowered beneath them.
    m_arrows->lower();

    // Each column's boxes are two rows' heights apart, the first half a row in: a caption's left edge sits above
    // the middle of its boxes, the captions stepping down towards the list so that their lines never cross text.
    const int h = m_flags->ItemHeight();
    const int boxesLeft = m_panel->x() + m_flags->frameWidth(); // the list fills the panel
    std::vector<QPoint> corners;
    for (size_t i = 0; i < m_captions.size(); ++i) {
        QLabel *caption = m_captions[i];
        caption->adjustSize();
        // Example with h = 20 and labelHeight 16: the captions sit 20, 60 and 100 pixels right of
        // boxesLeft, at y = 8, 26 and 44.
        caption->move(boxesLeft + h + 2 * h * int(i), kMargin + int(i) * (labelHeight + kGap));
        // The bottom-left corner is where the caption's arrow line starts.
        corners.push_back(QPoint(caption->x(), caption->y() + caption->height()));
    }
    m_arrows->SetArrows(std::move(corners), panelTop);
}
