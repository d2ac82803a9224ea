/*
 * Checks that the Hungarian Qt translation the program installs turns Qt's own texts into
 * Hungarian. The fixture installs it before each test and removes it afterwards. The first test
 * asks QCoreApplication::translate directly for a table of contexts and source texts. The second
 * opens the program's file dialog through tQtUiServices and, from a zero-delay timer that runs
 * while the dialog is open, reads its labels, buttons, tooltips, column headers and one file's
 * kind and date, then rejects it.
 */
#include "app/uQtTranslation.h"

#include "platform/gui/uQtUiServices.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The translator as the program installs it, taken out again after the test with the locale it changed.
class uQtTranslation : public ::testing::Test {
protected:
    tQtHungarian hungarian;
    // Built with the fixture, before SetUp calls Install, so it holds the default locale from
    // before Install changed it.
    QLocale before;
    void SetUp() override
    {
        ASSERT_TRUE(hungarian.Install()) << "Qt's Hungarian translation (qt6-translations-l10n) is missing";
    }
    void TearDown() override
    {
        // Without this the next test would still get Hungarian texts that it did not install
        // itself.
        QCoreApplication::removeTranslator(&hungarian);
        QLocale::setDefault(before);
    }
};

} // namespace

// Qt's texts come in Hungarian, those Qt 6 asks for under new names too, and Cancel is the program's word.
TEST_F(uQtTranslation, QtTextsAreHungarianWithTheProgramsCancel)
{
    // Each row is looked up as translate(context, source, disambiguation). A null disambiguation
    // asks for the entry without one. The expected text is read as UTF-8 so its accented letters
    // compare equal.
    const struct {
        const char *context;
        const char *source;
        const char *disambiguation;
        const char *hungarian;
    } cases[] = {
        {"QFileDialog", "Look in:", nullptr, "Keresés itt:"},
        {"QFileSystemModel", "Date Modified", nullptr, "Módosítás dátuma"},
        {"QAbstractFileIconProvider", "Folder", "All other platforms", "Mappa"},
        {"QAbstractFileIconProvider", "Drive", nullptr, "Meghajtó"},
        {"QAbstractFileIconProvider", "%1 File", nullptr, "%1 fájl"},
        {"QPlatformTheme", "Cancel", nullptr, "Mégsem"},
        {"QProgressDialog", "Cancel", nullptr, "Mégsem"},
        {"QGnomeTheme", "&Cancel", nullptr, "Még&sem"},
        {"QPlatformTheme", "OK", nullptr, "OK"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source, c.disambiguation), QString::fromUtf8(c.hungarian))
            << c.context << " " << c.source;
}

// The open dialog the program runs, as the operator sees it: every label, button and column in Hungarian, the
// kinds of its files and folders too, and the dates in Hungarian form.
TEST_F(uQtTranslation, TheFileDialogSpeaksHungarian)
{
    TempDir dir;
    dir.write("enekrendek/x", "");
    dir.write("hirdetesek.txt", "Szentmise\r\n");
    tFileDialogSpec spec;
    spec.Title = "Szövegfájl megnyitása";
    spec.Folder = dir.path();
    spec.Filter = "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*";
    QStringList texts;
    QString folderKind, fileKind, date;
    // The timer fires only once the modal loop inside OpenFileDialog below is running, so the
    // dialog is by then the active modal widget. Whenever the lambda finds the dialog it rejects
    // it, which ends that loop and lets OpenFileDialog return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *view = dialog->findChild<QTreeView *>("treeView");
        QAbstractItemModel *files = view ? view->model() : nullptr;
        // The model may list the folder only later, so this waits up to 5000 ms for the two
        // entries written above, the folder enekrendek and the file hirdetesek.txt.
        if (!files || !QTest::qWaitFor([&] { return files->rowCount(view->rootIndex()) == 2; }, 5000)) {
            ADD_FAILURE() << "the dialog lists no files";
            dialog->reject();
            return;
        }
        for (int row = 0; row < 2; ++row) {
            const QModelIndex name = files->index(row, 0, view->rootIndex());
            const QString kind = files->index(row, 2, view->rootIndex()).data().toString();
            (name.data().toString() == "enekrendek" ? folderKind : fileKind) = kind;
            if (name.data().toString() == "hirdetesek.txt")
                date = files->index(row, 3, view->rootIndex()).data().toString();
        }
        for (int column = 0; column < 4; ++column)
            texts << files->headerData(column, Qt::Horizontal).toString();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            texts << button->text() << button->toolTip();
        dialog->reject();
    });
    tQtUiServices ui;
    // The dialog was rejected, so no file was chosen and the result is empty.
    EXPECT_TRUE(ui.OpenFileDialog(spec, false).empty());

    EXPECT_EQ(folderKind, "Mappa");
    // This only checks that the kind is not the English description; the Hungarian wording is left
    // open.
    EXPECT_NE(fileKind, "plain text document") << "the kind of a file follows the Hungarian locale";
    const QDateTime modified = QFileInfo(QString::fromStdString(dir.path("hirdetesek.txt"))).lastModified();
    EXPECT_EQ(date, QLocale(QLocale::Hungarian).toString(modified, QLocale::ShortFormat));
    // None of these English texts may be among the collected headers, labels, button texts and
    // tooltips.
    for (const char *english : {"Name", "Size", "Type", "Date Modified", "Look in:", "File name:", "Files of type:",
                                "Cancel", "&Cancel", "Open", "&Open", "Back", "Forward", "Parent Directory",
                                "Create New Folder", "List View", "Detail View"})
        EXPECT_FALSE(texts.contains(english)) << english;
    for (const char *hungarian : {"Név", "Méret", "Típus", "Módosítás dátuma", "Keresés itt:", "Mégsem"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(hungarian))) << hungarian << " in " << texts.join(" | ").toStdString();
}
