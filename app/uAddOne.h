#pragma once
// The slide chooser: verses picked from the song-store browser, or a new picture, text-file, free-text,
// separator or jump item, handed to the caller as the rows of a result list. The function-key page runs it in
// single mode, where it can also delete the key's item.

#include "store/uTxList.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QWidget;
class tGlobals;
class tLiteral;
class tLmrLst;
class tVersszak;

class tAddOneForm : public QDialog {
    Q_OBJECT
public:
    // The modal results besides OK and Cancel: one per create button, and the delete of single mode.
    enum Result { Deleted = 7, PicAdded = 111, TxtAdded = 112, StrAdded = 113, GotoAdded = 114, SeparAdded = 115 };

    // hits gives the song search's kept list, which the store browser offers after the stores.
    tAddOneForm(tGlobals &globals, std::function<const std::vector<tVersszak *> *()> hits, QWidget *parent = nullptr);
    ~tAddOneForm() override;

    // The verse editor (the main window's): edits item with the font named, true on OK.
    std::function<bool(tLiteral &item, const std::string &fontName)> EditVerse;

    // source offers its separators as jump targets; item is the caller's current item (may be null). Gives the
    // number of result rows after OK or a create button, -1 when the item was deleted, 0 on Cancel.
    int Execute(const tTxList *source, tTxBase *item, bool single);

    // The result rows; the caller takes the objects over with TakeResult. Objects not taken are freed at the
    // next run and with the form.
    const tTxList &Result() const { return m_result; }
    std::vector<tTxListItem> TakeResult();

    tLmrLst &LstPanel() const { return *m_lmrLst; }

    void AddPicBtnClick();
    void AddTxtBtnClick();
    void AddStrBtnClick();
    void SeparBtnClick();
    void GotoBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FreeResult();
    void SetSingle(bool single);
    void ShowItem();
    void AddSelectedVerses();
    void AddFiles(bool picture);

    tGlobals &m_globals;
    tLmrLst *m_lmrLst;
    QPushButton *m_addPicBtn, *m_addTxtBtn, *m_addStrBtn, *m_separBtn, *m_gotoBtn, *m_delBtn;
    tTxList m_result;
    const tTxList *m_source = nullptr;
    tTxBase *m_item = nullptr;
    bool m_single = false;
};
