/*
 * Shows the program's dialogs as modal Qt widgets parented to the window active when they open.
 * Message-box flags are split by masks into an icon and a button set; each button is paired with
 * the MsgResult code it returns. Both file dialogs go through RunFileDialog, which turns the
 * pipe-separated filter into Qt's name filters and sizes the dialog to its file kinds. The input
 * and password boxes share RunInputBox. Every dialog runs while a tKeyboardReturn built on it is
 * alive.
 */
#include "platform/gui/uQtUiServices.h"

#include "platform/gui/uDialogRunner.h"
#include "platform/gui/uFileDialogModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <optional>

namespace {

// One button of a message box and the MsgResult code returned when it is pressed.
struct tButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// The buttons for the button bits of flags, in the order the DefButton2 and DefButton3 bits index;
// any other combination gives a lone OK button.
std::vector<tButtonSpec> ButtonsFor(int flags)
{
    switch (flags & MsgButtons::ButtonMask) {
    case MsgButtons::OkCancel:
        return {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgResult::Abort}, {QMessageBox::Retry, MsgResult::Retry},
                {QMessageBox::Ignore, MsgResult::Ignore}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No},
                {QMessageBox::Cancel, MsgResult::Cancel}};
    case MsgButtons::YesNo:
        return {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
    default:
        return {{QMessageBox::Ok, MsgResult::Ok}};
    }
}

// Maps the icon bits of flags to a Qt icon; an unknown value gives no icon.
QMessageBox::Icon IconFor(int flags)
{
    switch (flags & MsgIcons::IconMask) {
    case MsgIcons::Stop: return QMessageBox::Critical;
    case MsgIcons::Question: return QMessageBox::Question;
    case MsgIcons::Exclamation: return QMessageBox::Warning;
    case MsgIcons::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Example: "Text (*.txt;*.log)|*.txt;*.log|All (*.*)|*.*" becomes "Text (*.txt *.log);;All (*)".
QString QtFilter(const std::string &windowsFilter)
{
    // "name|patterns|name|patterns", the patterns apart by ";": Qt takes the patterns from the brackets of the
    // name, apart by spaces, and matches a pattern holding a ";" with no file at all.
    const QStringList parts = QString::fromStdString(windowsFilter).split('|');
    QStringList names;
    // Only the even parts, the names, are kept. A trailing name with no pattern part after it is
    // still taken.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString name = parts[i];
        // Only the text after the last '(' is changed, so earlier brackets in the name stay as
        // written.
        const qsizetype open = name.lastIndexOf('(');
        if (open >= 0 && name.endsWith(')'))
            name = name.left(open + 1) + name.mid(open + 1).replace(';', ' ');
        // "*.*" becomes "*" so that files without an extension are listed too.
        names << name.replace("*.*", "*");
    }
    return names.join(";;");
}

// The file kinds show whole: the dialog starts wide enough for the longest, within its monitor.
void FitFileKinds(QFileDialog &dialog)
{
    // Finds the file-type combo by its object name; when no child has that name, the dialog keeps
    // its size.
    auto *kinds = dialog.findChild<QComboBox *>("fileTypeCombo");
    if (!kinds)
        return;
    kinds->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The size hint now follows the combo's contents. expandedTo keeps any side where the current
    // size is already larger.
    QSize size = dialog.size().expandedTo(dialog.sizeHint());
    if (const QScreen *monitor = dialog.screen())
        size = size.boundedTo(monitor->availableGeometry().size());
    dialog.resize(size);
}

// Runs the dialog at the active window's top-left corner; the selected files, none when cancelled.
QStringList RunFileDialog(QFileDialog &dialog, const tFileDialogSpec &spec)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog); // a native dialog cannot be placed
    LocaliseFileDialog(dialog);
    dialog.setWindowTitle(QString::fromStdString(spec.Title));
    dialog.setDirectory(QString::fromStdString(spec.Folder));
    // The filter is set before FitFileKinds so that the combo already holds the entries whose
    // width counts.
    dialog.setNameFilter(QtFilter(spec.Filter));
    FitFileKinds(dialog);
    dialog.setDefaultSuffix(QString::fromStdString(spec.DefaultExt));
    if (!spec.FileName.empty())
        dialog.selectFile(QString::fromStdString(spec.FileName));
    // With no active window the dialog keeps Qt's own placement.
    if (const QWidget *owner = QApplication::activeWindow())
        dialog.move(owner->geometry().topLeft());
    // The guard lives until the function returns, so it spans the whole exec.
    const tKeyboardReturn keyboard(dialog);
    // Cancel gives an empty list, which OpenFileDialog turns into no files and SaveFileDialog into
    // an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// Runs an input box owned by the active window; the text typed, or nothing when cancelled.
std::optional<QString> RunInputBox(const std::string &caption, const std::string &prompt, const QString &value,
                                   QLineEdit::EchoMode echo)
{
    // With no active window the box has no parent.
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    // A lone CR breaks the line in the prompts, as it does in the message boxes.
    box.setLabelText(QString::fromStdString(prompt).replace("\r\n", "\n").replace('\r', '\n'));
    // Only the cancel caption is set here; the OK button keeps Qt's text.
    box.setCancelButtonText(QString::fromUtf8("Mégsem"));
    box.setTextEchoMode(echo);
    box.setTextValue(value);
    const tKeyboardReturn keyboard(box);
    // nullopt lets callers tell a cancel from an accepted empty text.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace

std::string tQtUiServices::InputBox(const std::string &caption, const std::string &prompt, const std::string &value)
{
    // A cancel returns the starting value, so the caller sees a cancel the same as an unchanged
    // OK.
    return RunInputBox(caption, prompt, QString::fromStdString(value), QLineEdit::Normal)
        .value_or(QString::fromStdString(value))
        .toStdString();
}

std::string tQtUiServices::PasswordBox(const std::string &caption, const std::string &prompt)
{
    // The password starts empty; a cancel gives an empty string, the same as accepting an empty
    // field.
    return RunInputBox(caption, prompt, {}, QLineEdit::Password).value_or(QString()).toStdString();
}

std::vector<std::string> tQtUiServices::OpenFileDialog(const tFileDialogSpec &spec, bool multiple)
{
    QFileDialog dialog(QApplication::activeWindow());
    // Only existing files can be picked, one or many.
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    std::vector<std::string> files;
    for (const QString &file : RunFileDialog(dialog, spec))
        files.push_back(file.toStdString());
    return files;
}

std::string tQtUiServices::SaveFileDialog(const tFileDialogSpec &spec)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList files = RunFileDialog(dialog, spec);
    // Only the first selected file is used.
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

int tQtUiServices::MessageBox(const std::string &text, const std::string &caption, int flags)
{
    // No buttons at first; they are set from the spec table below.
    QMessageBox box(IconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const auto specs = ButtonsFor(flags);
    // Combines every button of the set into one flag value for setStandardButtons.
    QMessageBox::StandardButtons all;
    for (const auto &s : specs)
        all |= s.button;
    box.setStandardButtons(all);
    // DefButton3 is tested first, so it wins when both bits are set. An index past the set, for
    // example DefButton3 with YesNo (two buttons, index 2), leaves Qt's default button.
    const size_t def = (flags & MsgButtons::DefButton3) ? 2 : (flags & MsgButtons::DefButton2) ? 1 : 0;
    if (def < specs.size())
        box.setDefaultButton(specs[def].button);
    const tKeyboardReturn keyboard(box);
    // exec returns the standard-button value of the button that closed the box.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // A value that matches no button falls through: Cancel where there is a choice, OK for a lone
    // OK box.
    for (const auto &s : specs)
        if (s.button == pressed)
            return s.result;
    // Closed with Escape or the window's close button.
    return specs.size() > 1 ? MsgResult::Cancel : MsgResult::Ok;
}
