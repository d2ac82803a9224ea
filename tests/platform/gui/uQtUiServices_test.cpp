/*
 * Drives the Qt input, password and file dialogs of tQtUiServices from inside their own modal
 * event loops. Before each blocking call, a test queues a zero-delay timer. The timer fires once
 * the dialog's loop runs, finds the dialog as the active modal widget, inspects or fills it, and
 * accepts or rejects it. The blocking call then returns, and its result is checked against what
 * the timer did.
 */
#include "platform/gui/uQtUiServices.h"

#include "tests/support/DrawnColours.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Works the input box from inside the event loop of its modal run, then closes it.
void WhenShown(std::function<void(QInputDialog &)> work)
{
    // The timer must be queued before the dialog call, because that call blocks until the dialog
    // closes; work is captured by value because WhenShown has returned by the time the timer
    // fires.
    QTimer::singleShot(0, [work] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        work(*box);
    });
}

} // namespace

TEST(uQtUiServices, InputBoxGivesTheTextOrItsDefaultWhenCancelled)
{
    tQtUiServices ui;
    QString prompt;
    WhenShown([&](QInputDialog &box) {
        // The dialog's only QLabel holds the prompt, read back to check how line ends are
        // converted.
        prompt = box.findChild<QLabel *>()->text();
        box.setTextValue("123456");
        box.accept();
    });
    // The "\r" in the prompt must come out as "\n", so a carriage-return line end shows as a real
    // line break.
    EXPECT_EQ(ui.InputBox("Kód", "Első sor\rMásodik sor", "x"), "123456");
    EXPECT_EQ(prompt, QString::fromUtf8("Első sor\nMásodik sor"));

    WhenShown([](QInputDialog &box) { box.reject(); });
    // A cancelled input box returns the given default ("alap"), not an empty string.
    EXPECT_EQ(ui.InputBox("Kód", "Szöveg:", "alap"), "alap");
}

TEST(uQtUiServices, PasswordBoxIsMaskedAndEmptyWhenCancelled)
{
    tQtUiServices ui;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    WhenShown([&](QInputDialog &box) {
        echo = box.findChild<QLineEdit *>()->echoMode();
        box.setTextValue("Titok123");
        box.accept();
    });
    EXPECT_EQ(ui.PasswordBox("Jelszó", "Jelszó:"), "Titok123");
    // The password box masks its edit field, so the typed text is never shown.
    EXPECT_EQ(echo, QLineEdit::Password);

    WhenShown([](QInputDialog &box) {
        box.setTextValue("félig");
        box.reject();
    });
    // A cancelled password box returns "" even after text was typed into it, so a half-typed
    // password is never returned.
    EXPECT_EQ(ui.PasswordBox("Jelszó", "Jelszó:"), "");
}

// The sound file dialog of the slide-property editor, with its file kinds as the program gives them: it lists the
// sound files of the first kind, and it opens wide enough to show that kind whole.
TEST(uQtUiServices, FileDialogListsTheFilesOfItsKindAndShowsTheKindWhole)
{
    // Three files have sound extensions and one does not; "dallam.MID" is upper case, so listing
    // it shows that patterns match regardless of case.
    TempDir dir;
    for (const char *name : {"ének.wav", "orgona.mp3", "dallam.MID", "jegyzet.txt"})
        dir.write(name, "x");
    tFileDialogSpec spec;
    spec.Title = "Hang-fájl megnyitása";
    spec.Folder = dir.path();
    // Caption and pattern list alternate, separated by "|", and the patterns of one kind are
    // separated by ";".
    spec.Filter = "Hang-fájlok (*.wav;*.mp3;*wma;*.wax;*.aiff;*.aif;*.aifc;*.au;*.ogg;*.snd;*.mid;*.midi;*.rmi)"
                  "|*.wav;*.mp3;*wma;*.wax;*.aiff;*.aif;*.aifc;*.au;*.ogg;*.snd;*.mid;*.midi;*.rmi"
                  "|Windows fájl (*.wav;*.wma;*.wax)|*.wav;*.wma;*.wax|MP3 fájl (*.mp3)|*.mp3"
                  "|AIFF files (*.aif)|*.aif";
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog must be exposed before its widgets have a real size for the width check and
        // the grab.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // "listView" and "fileTypeCombo" are the object names of the widgets inside Qt's own file
        // dialog.
        const QListView *files = dialog->findChild<QListView *>("listView");
        ASSERT_NE(files, nullptr);
        // The folder is read in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) >= 3; }, 5000));
        for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row)
            listed << files->model()->index(row, 0, files->rootIndex()).data().toString();
        const auto *kinds = dialog->findChild<QComboBox *>("fileTypeCombo");
        ASSERT_NE(kinds, nullptr);
        EXPECT_TRUE(kinds->currentText().startsWith(QString::fromUtf8("Hang-fájlok (*.wav")));
        QStyleOptionComboBox option;
        option.initFrom(kinds);
        // textRoom is the width the style gives the combo box's text field, which must be at least
        // the drawn width of the selected kind's caption.
        const int textRoom = kinds->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, kinds)
                                 .width();
        EXPECT_GE(textRoom, kinds->fontMetrics().horizontalAdvance(kinds->currentText()))
            << "the kind shows whole; the dialog is " << dialog->width() << " wide";
        const QImage shot = dialog->grab().toImage();
        EXPECT_GT(DrawnColours(shot), 8u);
        // The screenshot goes to the folder in LUMORA_SHOTS, or to the test's temporary folder
        // when that variable is unset.
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QString::fromStdString(dir.path()));
        QDir().mkpath(folder);
        shot.save(folder + "/sound-file-dialog.png");
        dialog->reject();
    });
    tQtUiServices ui;
    // The dialog is rejected, so no file is returned.
    EXPECT_TRUE(ui.OpenFileDialog(spec, false).empty());
    // Both lists are sorted, so the order in which the model lists files does not matter; the .txt
    // file must not appear.
    QStringList sounds{"dallam.MID", QString::fromUtf8("ének.wav"), "orgona.mp3"};
    sounds.sort();
    listed.sort();
    EXPECT_EQ(listed.join(", ").toStdString(), sounds.join(", ").toStdString());
}
