/*
 * Tests the jump-target choice. GotoTargetOffer turns a song list and an optional edited jump into
 * entries, an OK state, a preselected index and a count. SelectGotoTarget runs the modal dialog
 * and returns the chosen name. tSelGotoTargetFrm shows an offer through Fill. Answer queues clicks
 * on a zero timer, so they run once the dialog's modal loop is up.
 */
#include "app/uSelGotoTarget.h"

#include "store/uTxList.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;

// Answers the next modal dialog: picks an entry and a count, then presses the button.
void Answer(int entry, int count, const char *button)
{
    // The zero-delay timer fires only after SelectGotoTarget has entered the modal loop, so the
    // active modal widget exists by then. A failed ASSERT here ends only the lambda, not the test.
    QTimer::singleShot(0, [=] {
        auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->findChild<QComboBox *>("SeparLst")->setCurrentIndex(entry);
        form->findChild<QSpinBox *>("CntEd")->setValue(count);
        QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    });
}

} // namespace

TEST(SelGotoTarget, OffersSeparatorsAndErrorRowsInOrder)
{
    tTxSeparator start("Kezdet"), end("Vége");
    tTxHiba broken("Hiányzó ének");
    tLiteral text;
    tTxGoto other("Vége");
    tTxList list;
    // Only separators and error rows become entries, in list order. The literal and the goto are
    // passed over, as the expected Entries show.
    for (tTxBase *tx : std::initializer_list<tTxBase *>{&start, &text, &broken, &other, &end})
        list.Add(tx);

    tGotoTargetOffer offer = GotoTargetOffer(list, nullptr);
    EXPECT_EQ(offer.Entries, (Entries{"Kezdet", "Hiányzó ének", "Vége"}));
    EXPECT_TRUE(offer.OkEnabled);
    EXPECT_EQ(offer.Selected, 0);
    EXPECT_EQ(offer.Count, 0);

    tTxGoto edited("Vége");
    edited.RepeatCount = 7;
    offer = GotoTargetOffer(list, &edited);
    // "Vége" is entry 2, so an edited jump naming it preselects that entry and brings its repeat
    // count of 7.
    EXPECT_EQ(offer.Selected, 2);
    EXPECT_EQ(offer.Count, 7);

    edited.Name = "Sehol";
    offer = GotoTargetOffer(list, &edited);
    EXPECT_EQ(offer.Selected, 0) << "no such target: the first entry, with the jump's count";
    EXPECT_EQ(offer.Count, 7);

    int32_t count = 3;
    Answer(1, 99, "OkBtn");
    // Answer is queued before the call because SelectGotoTarget blocks in the dialog. Entry 1 with
    // count 99 returns that entry's name and writes 99 into count.
    EXPECT_EQ(SelectGotoTarget(nullptr, list, nullptr, count), "Hiányzó ének");
    EXPECT_EQ(count, 99);
    Answer(2, 5, "CancelBtn");
    EXPECT_EQ(SelectGotoTarget(nullptr, list, nullptr, count), "");
    EXPECT_EQ(count, 99) << "cancel leaves the count";
}

TEST(SelGotoTarget, WithoutSeparatorsOnlyCancelAndScreenshot)
{
    tLiteral text;
    tTxList empty;
    empty.Add(&text);
    const tGotoTargetOffer offer = GotoTargetOffer(empty, nullptr);
    // With no separators the list holds one placeholder entry, and OK is disabled.
    EXPECT_EQ(offer.Entries, (Entries{"<nincsenek elválasztók!>"}));
    EXPECT_FALSE(offer.OkEnabled);

    tSelGotoTargetFrm form(nullptr);
    form.Fill(offer);
    EXPECT_FALSE(form.findChild<QPushButton *>("OkBtn")->isEnabled());
    auto *cnt = form.findChild<QSpinBox *>("CntEd");
    cnt->setValue(150);
    // The count spin box stops at 99, so 150 reads back as 99.
    EXPECT_EQ(cnt->value(), 99);

    tTxSeparator a("Előjáték"), b("Úrvacsora");
    tTxList list;
    list.Add(&a);
    list.Add(&b);
    tTxGoto jump("Úrvacsora");
    jump.RepeatCount = 2;
    form.Fill(GotoTargetOffer(list, &jump));
    form.adjustSize();
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    // Every second pixel is sampled. More than eight distinct colours means text and frames were
    // painted, not a blank form.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "text and frames were drawn";
    QDir().mkpath(QDir::temp().filePath("lumora-w27"));
    EXPECT_TRUE(shot.save(QDir::temp().filePath("lumora-w27/jump-target.png")));
}
