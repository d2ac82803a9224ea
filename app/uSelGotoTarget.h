#pragma once
// The jump-target dialog: choosing one of the separators of a slide list as a jump's target, with the number
// of times the jump is taken.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;
class tTxGoto;
class tTxList;

// What the dialog offers: the separators' names (error rows included) in list order, or the one
// "<nincsenek elválasztók!>" entry with OK disabled; the entry and count to start with.
struct tGotoTargetOffer {
    std::vector<std::string> Entries;
    bool OkEnabled = false;
    int Selected = 0;
    int32_t Count = 0;
};
tGotoTargetOffer GotoTargetOffer(const tTxList &list, const tTxGoto *jump);

// The target's name, empty when cancelled; count takes the chosen repeat count on OK only. jump, when given,
// is the jump being edited.
std::string SelectGotoTarget(QWidget *owner, const tTxList &list, const tTxGoto *jump, int32_t &count);

class tSelGotoTargetFrm : public QDialog {
    Q_OBJECT
public:
    explicit tSelGotoTargetFrm(QWidget *owner);
    void Fill(const tGotoTargetOffer &offer);
    std::string TargetName() const;
    int32_t RepeatCount() const;

private:
    QComboBox *m_separLst;
    QSpinBox *m_cntEd;
    QPushButton *m_okBtn;
};
