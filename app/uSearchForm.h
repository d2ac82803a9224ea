#pragma once
// The song search window: the terms and their options, progress while the stores are searched, and the hits,
// handed to the song-store browser as one verse to show or a list to keep.

#include "app/uSearchFormLogic.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class tDiaLst;

// The hits kept between runs (not owning the verses); null when there is none.
using tSearchHits = std::unique_ptr<std::vector<tVersszak *>>;

class tSearchForm : public QDialog {
    Q_OBJECT
public:
    enum Result { ShowOne = 6, ListKept = 10, NoList = 9, Cancelled = 2 };

    tSearchForm(const tKotetList &stores, std::vector<int32_t> lmrFlags, QWidget *parent = nullptr);

    // Runs the dialog and leaves searchHits as the browser needs it (see Result).
    int Execute(tSearchHits &searchHits);
    // Called before each song while searching (tests stop a search from here); false stops too.
    std::function<bool(int percent)> OnSearchStep;

    // The profile's store flags: which stores are searched.
    void SetLmrFlags(std::vector<int32_t> lmrFlags) { m_lmrFlags = std::move(lmrFlags); }
    // The profile's list font, which the hits are drawn in as the song lists are. Until the first opening, and
    // whenever the font changes after it, the dialog takes the size of a first opening in that font.
    void SetListFont(const QFont &font);
    void SetMode(int mode);
    void SearchBtnClick();
    void CancelBtnClick();
    // Escape and the window's close button: refused while a search runs.
    void reject() override;
    bool Searching() const { return m_searching; }
    const std::vector<tVersszak *> &Hits() const { return m_hits; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const tKotetList &m_stores;
    std::vector<int32_t> m_lmrFlags;
    QLineEdit *m_search[4];
    QCheckBox *m_word[4];
    QCheckBox *m_case[4];
    QRadioButton *m_and[3];
    QRadioButton *m_or[3];
    QRadioButton *m_between[2];
    QPushButton *m_searchBtn, *m_clrBtn, *m_more1, *m_less1, *m_more2, *m_less2, *m_cancelBtn;
    QPushButton *m_showBtn, *m_listBtn, *m_delLstBtn;
    QLabel *m_percentLbl;
    QFrame *m_findPanel;
    tDiaLst *m_findLst; // the hits: the stores' own verses
    QWidget *m_leftPanel;  // the terms, their options and the search buttons
    QWidget *m_rightPanel; // the hits and their buttons
    std::vector<tVersszak *> m_hits;
    tSearchTexts m_texts; // the verses' folded texts, made by the first search and kept for the next
    int m_mode = 0;
    bool m_searching = false;
    bool m_keptList = false; // a kept list was there when the dialog opened: it can be deleted
    bool m_opened = false;   // the dialog has been shown: it keeps its size from then on, until the font changes

    QSize FirstSize() const;
    tSearchQuery ReadQuery() const;
    void WriteQuery(const tSearchQuery &query);
    void ApplyBetween();
    void SetControlsEnabled(bool on);
    void ShowHits();
    void ClrBtnClick();
    // The focus went to now: the panel it is in makes its button the default.
    void FocusEntered(const QWidget *now);
};
