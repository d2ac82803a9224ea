/*
 * tChangeList records whether the operator picked an entry since the last fill or load, and
 * NamedCheckBox makes a captioned check box with a component name.
 */
#include "setup/uSetupFormTools.h"

#include "core/uRoutines.h"

#include <QCheckBox>

tChangeList::tChangeList(const char *name, QWidget *parent) : QComboBox(parent)
{
    setObjectName(name);
    // activated fires only on an operator's choice, not on setCurrentIndex, so loading never sets
    // the flag.
    connect(this, &QComboBox::activated, this, [this] { m_changed = true; });
}

void tChangeList::SetItems(const std::vector<std::string> &items)
{
    clear();
    for (const std::string &item : items)
        addItem(QStr(item));
    m_changed = false;
}

void tChangeList::Load(int index)
{
    // An out-of-range index shows nothing selected.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    m_changed = false;
}

QCheckBox *NamedCheckBox(const char *name, const char *caption, QWidget *parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}
