#pragma once
// What a volunteer does in the settings dialog on the wall PC to make it a projector PC, with the mouse and the
// keyboard: "Helyi hálózat", "Direkt TCP/IP-s", the port typed into "IP port vetítésnél", and, in one of the two
// ways, "Hálózatban: /VETITO" on the "Vetítés" page too.

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

// A click on the category tree's node of that caption.
inline void ClickCategory(QDialog &d, const QString &caption)
{
    auto *tree = d.findChild<QTreeWidget *>("CategLst");
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator node(tree); *node; ++node)
        if ((*node)->text(0) == caption) {
            tree->scrollToItem(*node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*node).center());
            return;
        }
    FAIL() << "no node " << caption.toStdString();
}

// A click where a radio button takes it: its circle and its caption, not the empty width beside them.
inline void ClickRadio(QDialog &d, const char *name)
{
    auto *radio = d.findChild<QRadioButton *>(name);
    ASSERT_NE(radio, nullptr) << name;
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    const QRect spot = radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio);
    QTest::mouseClick(radio, Qt::LeftButton, {}, spot.center());
}

// The page shown is the one of that component name.
inline bool ShowsPage(QDialog &d, const char *name)
{
    const QWidget *page = d.findChild<QStackedWidget *>("PgFrm")->currentWidget();
    return page && page->objectName() == name;
}

// The wall PC's set-up, up to OK: the local link over TCP with the receive port typed in, and the projector role
// for this run when chooseVetito says so.
inline void SetUpProjectorPc(QDialog &d, int port, bool chooseVetito)
{
    ClickCategory(d, "Helyi hálózat");
    ASSERT_TRUE(ShowsPage(d, "PgNet"));
    ClickRadio(d, "NetIpBtn");
    auto *receivePort = d.findChild<QLineEdit *>("IpRecPortEd");
    ASSERT_TRUE(receivePort->isEnabled()) << "the receive port follows Direkt TCP/IP-s";
    QTest::mouseClick(receivePort, Qt::LeftButton);
    QTest::keyClick(receivePort, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(receivePort, QString::number(port));
    ASSERT_EQ(receivePort->text(), QString::number(port));
    if (chooseVetito) {
        ClickCategory(d, "Vetítés");
        ASSERT_TRUE(ShowsPage(d, "PgMode"));
        ClickRadio(d, "ModeBtn2");
        ASSERT_TRUE(d.findChild<QRadioButton *>("ModeBtn2")->isChecked());
        ClickCategory(d, "Helyi hálózat");
    }
}
