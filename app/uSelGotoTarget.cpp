/*
 * Offers the names of a slide list's separators as jump targets and runs the modal dialog that
 * picks one. GotoTargetOffer turns the list and the jump being edited into a tGotoTargetOffer.
 * SelectGotoTarget passes that offer to the form's Fill, centres the form on its owner, runs it
 * and reads the choice back through TargetName and RepeatCount. Fill must run before the dialog
 * does, because the constructor leaves the combo box empty.
 */
#include "app/uSelGotoTarget.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "store/uTxList.h"
#include "store/uTxTar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Only items that dynamic_cast to tTxSeparator give an entry, in list order. With a jump, the
// first entry equal to its name is selected; e.g. separators "A", "B" and a jump to "B" give
// Selected 1. The jump's repeat count is taken even when no name matches.
tGotoTargetOffer GotoTargetOffer(const tTxList &list, const tTxGoto *jump)
{
    tGotoTargetOffer offer;
    for (int i = 0; i < list.GetCount(); ++i)
        if (const auto *separ = dynamic_cast<const tTxSeparator *>(list.GetTx(i)))
            offer.Entries.push_back(separ->Name);
    // Decided before the placeholder is added, because the placeholder would otherwise make the
    // list look non-empty. With OK disabled, the placeholder cannot be confirmed through that
    // button.
    offer.OkEnabled = !offer.Entries.empty();
    if (!offer.OkEnabled)
        offer.Entries.push_back("<nincsenek elválasztók!>");
    if (jump) {
        for (size_t i = 0; i < offer.Entries.size(); ++i)
            if (offer.Entries[i] == jump->Name) {
                offer.Selected = static_cast<int>(i);
                break;
            }
        offer.Count = jump->RepeatCount;
    }
    return offer;
}

std::string SelectGotoTarget(QWidget *owner, const tTxList &list, const tTxGoto *jump, int32_t &count)
{
    tSelGotoTargetFrm form(owner);
    form.Fill(GotoTargetOffer(list, jump));
    // Puts the form's centre on the owner's centre; without an owner, Qt chooses the position.
    if (owner)
        form.move(owner->geometry().center() - form.rect().center());
    if (RunDialog(form) != QDialog::Accepted)
        return {};
    // count is written only on acceptance, so a cancel leaves the caller's value as it was.
    count = form.RepeatCount();
    return form.TargetName();
}

tSelGotoTargetFrm::tSelGotoTargetFrm(QWidget *owner)
    : QDialog(owner)
    , m_separLst(new QComboBox(this))
    , m_cntEd(new QSpinBox(this))
    , m_okBtn(new QPushButton("OK", this))
{
    setWindowTitle(QStr("Ugrási cél kiválasztása"));
    auto *label1 = new QLabel(QStr("Ugrani egy létező elválasztóra lehet."), this);
    auto *label2 = new QLabel(QStr("&Elválasztó:"), this);
    auto *label3 = new QLabel(QStr("&Ugrások száma:"), this);
    auto *label4 = new QLabel(QStr("(0=mindig ugrik)"), this);
    auto *cancelBtn = new QPushButton(QStr("Mégsem"), this);
    label1->setObjectName("Label1");
    label2->setObjectName("Label2");
    label3->setObjectName("Label3");
    label4->setObjectName("Label4");
    // The & in a label's text gives an Alt shortcut that moves focus to the label's buddy widget.
    label2->setBuddy(m_separLst);
    label3->setBuddy(m_cntEd);
    m_separLst->setObjectName("SeparLst");
    m_separLst->setEditable(false);
    m_cntEd->setObjectName("CntEd");
    // QSpinBox clamps setValue to this range, so a loaded repeat count of 150 is shown and
    // returned as 99.
    m_cntEd->setRange(0, 99);
    m_okBtn->setObjectName("OkBtn");
    m_okBtn->setDefault(true);
    cancelBtn->setObjectName("CancelBtn");
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0, 1, 3);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_separLst, 1, 1, 1, 2);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(m_cntEd, 2, 1);
    grid->addWidget(label4, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addWidget(cancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
}

void tSelGotoTargetFrm::Fill(const tGotoTargetOffer &offer)
{
    // Cleared first, so a second Fill replaces the entries instead of appending to them.
    m_separLst->clear();
    for (const std::string &entry : offer.Entries)
        m_separLst->addItem(QStr(entry));
    m_separLst->setCurrentIndex(offer.Selected);
    m_cntEd->setValue(offer.Count);
    m_okBtn->setEnabled(offer.OkEnabled);
}

std::string tSelGotoTargetFrm::TargetName() const { return StdStr(m_separLst->currentText()); }
int32_t tSelGotoTargetFrm::RepeatCount() const { return m_cntEd->value(); }
