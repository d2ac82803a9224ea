#pragma once
// The chord dialog ("Gitár-akkord megadása"): the operator builds one guitar chord from lists of roots,
// modifiers and bass notes, major or minor, with a preview drawn the way the projection draws chords.

#include "store/uAkkord.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// The root and bass codes by list position: 0 is "(nincs)", 1-21 the roots from "C" to "His".
constexpr int AkkordRootCount = 22;
extern const std::array<uint8_t, AkkordRootCount> AkkordRootCodes;
extern const std::array<const char *, AkkordRootCount> AkkordRootNames;
// The position of a root or bass code without its minor bit; 0 when the table lacks it.
int CodeIndex(uint8_t code);

class tAkkordForm : public QDialog {
    Q_OBJECT
public:
    explicit tAkkordForm(QWidget *parent = nullptr);

    // Shows the dialog on chord (an empty chord starts as C major); true on OK, which writes the chord back.
    bool Execute(tAkkordRec &chord);
    // Sets the lists from chord without running the dialog (Execute's first part).
    void Load(const tAkkordRec &chord);
    const tAkkordRec &Chord() const { return m_chord; }

private:
    void FormCreate();
    void AkkordModified();
    void OutputBoxPaint(QPainter &painter);
    void FixBtnClick();

    QListWidget *AkkordLst;
    QRadioButton *DurBtn;
    QRadioButton *MollBtn;
    QListWidget *ModLst;
    QListWidget *BassLst;
    QWidget *OutputBox;
    QPushButton *FixBtn;
    QPushButton *CancelBtn;

    tAkkordRec m_chord;
    bool m_updating = false;

    friend class tAkkordOutputBox;
    friend class tModItemDelegate;
};
