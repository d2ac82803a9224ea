#pragma once
// The song-order editor: the song-store browser on the left, the song order being edited on the right, the
// buttons that move verses across, insert pictures, text files, free texts, separators and jumps, and edit rows.
// What each button does is tAddLogic's; the dialog wires it to its controls and runs the sub-dialogs.

#include "app/uAddLogic.h"
#include "display/uLmrLstLogic.h"
#include "store/uTxList.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QPushButton;
class tDiaLst;
class tDiaSound;
class tGlobals;
class tLmrLst;

class tAddForm : public QDialog, private tAddHost {
    Q_OBJECT
public:
    // sound: the main window's player, which the property editor's sound test borrows (may be null); hits: the
    // song search's kept list, which the store browser offers after the stores.
    tAddForm(tGlobals &globals, tDiaSound *sound, QWidget *owner = nullptr, tLmrLstLogic::tHitsSource hits = {});
    ~tAddForm() override;

    tDiaLst &DiaLst() { return *m_diaLst; }
    tLmrLst &LmrLst() { return *m_lmrLst; }
    tAddLogic &Logic() { return *m_logic; }

    // The row to make current when shown; after OK the song order's current row.
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row) { m_currentRow = row; }
    // The song order's display properties: set before showing, read after OK.
    tCommonProperties Props;
    // The verse editor (the main window's): edits item, for a verse also the song's title; true on OK.
    std::function<bool(tLiteralBase &item, std::string &songTitle)> EditVerse;

    void AddBtnClick();
    void SubBtnClick();
    void AllBtnClick();
    void NoneBtnClick();
    void ClrBtnClick();
    void UpBtnClick();
    void DnBtnClick();
    void AddPicBtnClick();
    void AddTxtBtnClick();
    void AddStrBtnClick();
    void SeparBtnClick();
    void GotoBtnClick();
    void ModStrBtnClick();
    void PropEdBtnClick();
    void OkBtnClick();
    void UpdateButtons();

    // Cancel, Escape and closing the window: asks before changes are dropped.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate(tLmrLstLogic::tHitsSource hits);
    void FormShow();
    void FormHide();
    // The size of the first opening, before a rectangle is remembered: least is the layout's smallest.
    QSize FirstSize(QSize least) const;
    QPushButton *Button(const char *name, const char *caption, const char *hint, void (tAddForm::*handler)());
    void ListEntered(QFrame *panel);
    // Runs handler and then shows the buttons' new state.
    void Run(void (tAddLogic::*handler)());

    // tAddHost
    bool EditText(tLiteralBase &item, std::string &songTitle) override;
    tSaveMode AskHowToSave(const tVersszak &verse) override;
    bool AskSeparatorText(std::string &text) override;
    std::string AskGotoTarget(const tTxList &rows, const tTxGoto *jump, int32_t &count) override;
    std::vector<std::string> AskPictureFiles() override;
    std::vector<std::string> AskTextFiles() override;
    bool ConfirmClear() override;
    bool EditProperties(bool forSound) override;

    tGlobals &m_globals;
    tDiaSound *m_sound;
    QFrame *m_selPanel = nullptr;
    QFrame *m_showPanel = nullptr;
    tLmrLst *m_lmrLst = nullptr;
    tDiaLst *m_diaLst = nullptr;
    QPushButton *m_modStrBtn = nullptr;
    QPushButton *m_propEdBtn = nullptr;
    std::unique_ptr<tAddLogic> m_logic;
    int m_currentRow = -1;
};
