#pragma once
// Small pieces the machine-settings pages share: a drop-down list that knows whether the operator changed it in
// this run, and the way one page reaches another page of the same dialog.

#include <QComboBox>
#include <QString>
#include <string>
#include <vector>

class QCheckBox;
class QWidget;

// A list stores its value only when the operator chose an entry since it was loaded, so a stored value the list
// cannot show today (an unplugged monitor, an absent port, a hand-edited number) survives an untouched OK.
class tChangeList : public QComboBox {
    Q_OBJECT
public:
    tChangeList(const char *name, QWidget *parent);
    // Fills the entries; nothing chosen yet.
    void SetItems(const std::vector<std::string> &items);
    // Shows index (−1 or beyond the entries: nothing selected) and forgets any earlier choice.
    void Load(int index);
    bool Changed() const { return m_changed; }

private:
    bool m_changed = false;
};

// A check box with its component name and caption.
QCheckBox *NamedCheckBox(const char *name, const char *caption, QWidget *parent);

// The page named name of the dialog that holds page, or null.
template <class T> T *SiblingPage(const QWidget *page, const char *name)
{
    QWidget *stack = page ? page->parentWidget() : nullptr;
    return stack ? stack->findChild<T *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) : nullptr;
}
