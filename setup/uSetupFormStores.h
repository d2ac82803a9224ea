#pragma once
// The settings dialog's pages about song stores: "Funkcióbillentyűk" (what F1..F12 show: an item or a whole song
// store) and "Lumoraak" (per store: shown, offered in the song-order list, favourite).

#include "setup/uSetupForm.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class tLmrFlagsList;

// The function keys of the shown profile while the page edits them: twelve items and whole-store flags.
class tFxxCache {
public:
    void Load(const tProfil &profil);
    void Store(tProfil &profil) const;
    // Slot n = 1..12.
    const tFxxItem &Item(int n) const { return m_items[size_t(n - 1)]; }
    bool IsKotet(int n) const { return m_isKotet[size_t(n - 1)]; }
    void Set(int n, tFxxItem item, bool wholeStore);
    // The row text of slot n: "F" + n, then the store's name (or " (fő énekrend)") for a whole-store slot, else
    // the item's full title.
    std::string FxCaption(int n) const;

private:
    std::array<tFxxItem, FxxSlots> m_items{};
    std::array<bool, FxxSlots> m_isKotet{};
};

// The slide chooser a function key's item comes from, run in single mode on current (a copy of the key's item, so
// that editing it touches no live profile): −1 when the operator deleted the item, 0 on Cancel, above 0 with the
// chosen item in chosen (current itself when the operator confirmed the edited copy). The main window hands it
// over; each use runs a chooser of its own.
using tFxxChooser = std::function<int(const tFxxItem &current, tFxxItem &chosen)>;

// "Funkcióbillentyűk"
class tSetupFxxPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupFxxPage(tGlobals &globals);
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    void SetSlideChooser(tFxxChooser chooser) { m_slideChooser = std::move(chooser); }
    // Gives the selected key an item, or none, through the slide chooser.
    void FxBtnClick();
    // Gives the selected key a whole store through the store chooser (an instance of its own for each use).
    void FxKotetBtnClick();
    const tFxxCache &Cache() const { return m_cache; }

private:
    void ShowRow(int row);

    tGlobals &m_globals;
    tFxxChooser m_slideChooser;
    tFxxCache m_cache;
    QCheckBox *m_fxCk;
    QCheckBox *m_hideFxxCk;
    QListWidget *m_fxLst;
};

// Draws the lines and arrow heads from the column captions down to the flags list; where they go is set when the
// page is laid out.
class tLumoraArrows : public QWidget {
    Q_OBJECT
public:
    explicit tLumoraArrows(QWidget *parent = nullptr) : QWidget(parent) { MarkPaintBox(*this); }
    // captions: the bottom-left corner of each caption; panelTop: the top of the panel the arrows point at.
    void SetArrows(std::vector<QPoint> captions, int panelTop);
    void LumoraArrowsPaint();

protected:
    void paintEvent(QPaintEvent *) override { LumoraArrowsPaint(); }

private:
    std::vector<QPoint> m_captions;
    int m_panelTop = 0;
};

// "Lumoraak"
class tSetupLmrPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupLmrPage(tGlobals &globals);
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;
    tLmrFlagsList *FlagsList() const { return m_flags; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Places the captions above the middle of their columns and tells the arrows where they are.
    void PlaceCaptions();

    tGlobals &m_globals;
    std::array<QLabel *, 3> m_captions{};
    tLumoraArrows *m_arrows;
    QWidget *m_panel;
    tLmrFlagsList *m_flags;
};
