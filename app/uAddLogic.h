#pragma once
// What the song-order editor does, apart from its window: moving verses from the store browser into the song
// order, removing and moving rows as units, inserting pictures, text files, free texts, separators and jumps at
// the insertion point, editing a row, and the automatic sound forwarding between verses of one song.

#include "app/uAddVerseSave.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tDiaLstLogic;
class tLiteralBase;
class tTxGoto;
class tTxList;

// The dialogs and editors the song-order editor runs; the window gives the real ones, tests their own.
class tAddHost {
public:
    virtual ~tAddHost() = default;
    // The verse editor on item; songTitle comes back edited for a verse. True on OK.
    virtual bool EditText(tLiteralBase &item, std::string &songTitle) = 0;
    virtual tSaveMode AskHowToSave(const tVersszak &verse) = 0;
    // The input box "Elválasztó" / "Szöveg:" starting with text; true on OK.
    virtual bool AskSeparatorText(std::string &text) = 0;
    // The jump-target dialog over rows (jump: the one being edited); the target's name, empty when cancelled.
    virtual std::string AskGotoTarget(const tTxList &rows, const tTxGoto *jump, int32_t &count) = 0;
    // The chosen files in the dialog's order; none when cancelled.
    virtual std::vector<std::string> AskPictureFiles() = 0;
    virtual std::vector<std::string> AskTextFiles() = 0;
    // "Az egész eddigi összeállítás törlődik..." answered with OK.
    virtual bool ConfirmClear() = 0;
    // The slide-property editor on the current row and the song order's properties (forSound: opened on the
    // sound page with its notice); true when confirmed.
    virtual bool EditProperties(bool forSound) = 0;
};

class tAddLogic {
public:
    // store: the browser's list; order: the song order being edited; stores: the whole store list (for saving an
    // edited verse); autoSndFwd: the profile's automatic sound forwarding.
    tAddLogic(tDiaLstLogic &store, tDiaLstLogic &order, tAddHost &host, const tKotetList *stores,
              std::function<bool()> autoSndFwd);

    // Set by every change made in the dialog; OK clears it.
    bool Modified = false;

    // The row after the current one (after both halves when it heads a double slide and the list allows double
    // slides); 0 with no current row.
    int InsertionPoint() const;

    void AddSelected();    // ">": the verses selected in the browser
    void AddAll();         // "=>": every verse of the browser's current song
    void RemoveSelected(); // "<"
    void RemoveSongs();    // "<=": whole songs of the selected rows
    void ClearAll();       // "<<", after asking
    void MoveUp();
    void MoveDown();
    void AddPictures();
    void AddTextFiles();
    void AddFreeText();
    void AddSeparator();
    void AddGoto();
    // "Módosít" and a double click: edits the current row by its kind.
    void ModifyCurrent();
    // "Tulajdonságok": the current row's and the song order's properties.
    void EditProperties();
    // A click on the sound icon of row: a row without sound gets one in the property editor; true when the click
    // was handled here (the editor confirmed), false leaves it to the list control.
    bool SoundIconClick(int row);

    bool ModStrEnabled() const;
    bool PropEdEnabled() const;

private:
    bool SameSongVerses(int a, int b) const;
    bool ForwardsInto(int r) const;
    void UpdatePairForward(int r, bool into);
    // Inserts tx at row; a stored pair the row comes between ends.
    void InsertRow(int row, tTxBase *tx);
    void EndMovedPairs(const std::vector<int> &origin);
    // Inserts verse at row with its sound, forwarding delay and photo; the row is selected.
    void InsertVerse(int row, tVersszak *verse);
    // Inserts tx at the insertion point as the only selected and current row.
    void InsertSingle(tTxBase *tx);
    void RemoveRow(int row);
    void InsertFiles(const std::vector<std::string> &files, bool pictures);
    void MoveUnits(bool up);
    void RenameSeparator(int row);
    void EditVerseRow(int row, tVersszak &verse);

    tDiaLstLogic &m_store;
    tDiaLstLogic &m_order;
    tAddHost &m_host;
    const tKotetList *m_stores;
    std::function<bool()> m_autoSndFwd;
};
