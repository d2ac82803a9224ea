/*
 * Tests the item preview: how each item kind becomes text, a picture or nothing, how text files
 * are read in part, how pictures are decoded at the preview size, and how the preview window is
 * shown. HintContentOf() converts an item and a preview size into a tHintContent with a kind, text
 * and picture. ShowHintForm() creates the shared preview window reached through HintForm(), and
 * FreeHintForm() deletes it, so TearDown frees it after every test. FitFontSize() picks the
 * largest font size at which wrapped text still fits.
 */
#include "display/uHintForm.h"

#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class uHintForm : public ::testing::Test {
protected:
    // Builds a path in a fixed folder under the system temporary folder, creating the folder
    // first, for screenshots kept after the test.
    static QString Shot(const char *name)
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("lumora-dialst"));
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + QLatin1String(name);
    }
    // The preview window lives outside the fixture, so it is freed here to keep one test's window
    // out of the next.
    void TearDown() override { FreeHintForm(); }
    TempDir dir;
};

TEST_F(uHintForm, TextRowsShowPlainLinesAndSeparatorsTheirNameBetweenDashes)
{
    tLiteral text;
    text.Name = "Hirdetés";
    text.Lines = {"Ma \\beste\\B szentmise", "holnap \\iszünet\\i"};
    // The inline formatting codes are removed and the lines are joined with a newline.
    EXPECT_EQ(HintContentOf(&text, {320, 200}).Text, QStringLiteral("Ma este szentmise\nholnap szünet"));
    tTxSeparator separator("Áldozás");
    // Separators and tTxHiba items both show their name between long dashes after an empty first
    // line.
    EXPECT_EQ(HintContentOf(&separator, {320, 200}).Text, QStringLiteral("\n——Áldozás——"));
    tTxHiba missing("Elveszett ének");
    EXPECT_EQ(HintContentOf(&missing, {320, 200}).Text, QStringLiteral("\n——Elveszett ének——"));
    tTxGoto jump("Áldozás");
    EXPECT_EQ(HintContentOf(&jump, {320, 200}).Kind, tHintContent::tKind::None);
    EXPECT_EQ(HintContentOf(nullptr, {320, 200}).Kind, tHintContent::tKind::None);
}

TEST_F(uHintForm, TextFileReadsOnlyItsFirstLinesAndBytes)
{
    // Starts with a UTF-8 byte-order mark, and every line ends in two spaces and CR LF, so the
    // reader must drop all three.
    std::string big = "\xEF\xBB\xBF";
    for (int i = 0; i < 100000; ++i)
        big += "sor " + std::to_string(i) + "  \r\n";
    const std::string path = dir.write("nagy.txt", big);
    const std::vector<std::string> head = ReadTextHead(path);
    ASSERT_EQ(head.size(), 200u);
    EXPECT_EQ(head.front(), "sor 0") << "byte-order mark skipped, trailing blanks removed";
    EXPECT_EQ(head.back(), "sor 199");
    // A 3 MiB file with no line end, to check that reading stops at the byte limit.
    const std::string oneLine = dir.write("egysor.txt", std::string(3 * 1024 * 1024, 'x'));
    const std::vector<std::string> cut = ReadTextHead(oneLine);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), static_cast<size_t>(HintMaxBytes)) << "a line without end is cut at the byte limit";
    // A byte that is not valid UTF-8 is still read as text, giving the expected string instead of
    // an error.
    EXPECT_EQ(ReadTextHead(dir.write("latin2.txt", "\xE9nek\n")), std::vector<std::string>{"ének"});
    EXPECT_TRUE(ReadTextHead(dir.path("nincs.txt")).empty());
    // dir.path("") names the temporary folder itself, which must yield no lines.
    EXPECT_TRUE(ReadTextHead(dir.path("")).empty()) << "a folder is no text file";
    tText file(path);
    EXPECT_TRUE(HintContentOf(&file, {320, 200}).Text.startsWith(QStringLiteral("sor 0\nsor 1\n")));
}

TEST_F(uHintForm, PicturesAreDecodedAtThePreviewSize)
{
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const std::string widePath = dir.path("szeles.png");
    ASSERT_TRUE(wide.save(QString::fromStdString(widePath)));
    tKep picture(widePath);
    // 400 x 100 fitted into 100 x 100 scales by 0.25 to 100 x 25.
    EXPECT_EQ(HintContentOf(&picture, {100, 100}).Picture.size(), QSize(100, 25));

    QImage huge(6000, 4000, QImage::Format_RGB32);
    huge.fill(Qt::blue);
    const std::string hugePath = dir.path("nagy.png");
    ASSERT_TRUE(huge.save(QString::fromStdString(hugePath)));
    // 6000 x 4000 into 320 x 200 scales by min(0.053, 0.05) = 0.05, giving 300 x 200; undecodable
    // bytes give a null image.
    EXPECT_EQ(LoadPictureFitted(hugePath, {320, 200}).size(), QSize(300, 200));
    EXPECT_TRUE(LoadPictureFitted(dir.write("rossz.png", "nem kép"), {320, 200}).isNull());
}

TEST_F(uHintForm, WindowShowsPictureFittedAndCentredAndKeepsTheFocus)
{
    // A focused window stands in for the main program, so the test can check that showing the
    // preview leaves focus there.
    QLineEdit owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    owner.setFocus();
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x80, 0x20));
    const std::string path = dir.path("szeles.png");
    ASSERT_TRUE(wide.save(QString::fromStdString(path)));
    tKep picture(path);
    ShowHintForm(50, 60, &picture);
    THintForm *hint = HintForm();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos(), QPoint(50, 60));
    EXPECT_FALSE(hint->HintLbl()->isVisible());
    // 400 x 100 scales by 0.8 to 320 x 80, centred at (200 - 80) / 2 = 60.
    EXPECT_EQ(hint->HintPic()->geometry(), QRect(0, 60, 320, 80)) << "400 x 100 in 320 x 200, centred";
    EXPECT_TRUE(owner.hasFocus());
    hint->grab().save(Shot("hint-picture.png"));

    tLiteral verse;
    verse.Lines = {"Áldjon az Úr, \\bénekeljen\\B", "minden nép és nemzet", "dicsérje őt a föld"};
    ShowHintForm(50, 60, &verse);
    // Each call to ShowHintForm replaces the window, so the earlier pointer must not be kept.
    EXPECT_NE(HintForm(), hint) << "a new preview for each item";
    EXPECT_TRUE(HintForm()->HintLbl()->isVisible());
    EXPECT_GT(HintForm()->HintLbl()->font().pointSize(), 12) << "a short text is shown large";
    HintForm()->grab().save(Shot("hint-text.png"));
    tTxSeparator separator("Áldozás");
    ShowHintForm(50, 60, &separator);
    HintForm()->grab().save(Shot("hint-separator.png"));
    tTxGoto jump("x");
    // A jump item has no content, so ShowItem hides the window instead of showing it empty.
    HintForm()->ShowItem(0, 0, &jump);
    EXPECT_FALSE(HintForm()->isVisible()) << "a jump has no preview";
    FreeHintForm();
    EXPECT_EQ(HintForm(), nullptr);
}

TEST(uHintFormFont, FitFontSizeGrowsUntilTheWrappedTextFills)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const int small = FitFontSize(QStringLiteral("egy két három négy öt hat hét nyolc kilenc tíz"), {300, 200}, font);
    const int large = FitFontSize(QStringLiteral("egy"), {300, 200}, font);
    EXPECT_LT(small, large);
    // 5000 characters cannot fit in 50 x 20 at any size, so the result is the floor of 6 points.
    EXPECT_EQ(FitFontSize(QString(5000, QLatin1Char('x')), {50, 20}, font), 6) << "never below 6 points";
}

} // namespace
