#pragma once
// The one door through which model code asks the user something: message boxes, input boxes and file dialogs. The program installs the Qt implementation; tests install a scripted one.

#include <string>
#include <vector>

// Button sets and results use the Windows message-box values, as callers and stored settings expect them.
namespace MsgButtons {
constexpr int Ok = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int ButtonMask = 0x0F;
constexpr int DefButton2 = 0x100;
constexpr int DefButton3 = 0x200;
} // namespace MsgButtons

namespace MsgIcons {
constexpr int None = 0;
constexpr int Stop = 0x10;
constexpr int Question = 0x20;
constexpr int Exclamation = 0x30;
constexpr int Information = 0x40;
constexpr int IconMask = 0xF0;
} // namespace MsgIcons

namespace MsgResult {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgResult

// A file dialog as the program asks for one. The filter has the Windows form
// "Énekrend (*.dia)|*.dia|Minden fájl (*.*)|*.*".
struct tFileDialogSpec {
    std::string Title;
    std::string Folder;
    std::string FileName;
    std::string Filter;
    std::string DefaultExt; // without the dot: given to a name typed without an extension
};

class tUiServices {
public:
    virtual ~tUiServices() = default;
    // Shows a modal message box; flags combine MsgButtons and MsgIcons. Returns a MsgResult value.
    virtual int MessageBox(const std::string &text, const std::string &caption, int flags) = 0;
    // An open dialog for existing files (several when multiple): the chosen files, none when cancelled.
    virtual std::vector<std::string> OpenFileDialog(const tFileDialogSpec &, bool /*multiple*/) { return {}; }
    // A save dialog that asks before an existing file is overwritten: the chosen name, empty when cancelled.
    virtual std::string SaveFileDialog(const tFileDialogSpec &) { return {}; }
    // An input box with caption, prompt and a default: the text typed, the default when cancelled.
    virtual std::string InputBox(const std::string & /*caption*/, const std::string & /*prompt*/,
                                 const std::string &value)
    {
        return value;
    }
    // The same with a masked edit and no default: empty when cancelled.
    virtual std::string PasswordBox(const std::string & /*caption*/, const std::string & /*prompt*/) { return {}; }
};

// The services in force. Before anything is installed, a silent stand-in logs the text and answers with the
// box's default button, so code running without a user (start-up, tests) never blocks.
tUiServices &UiServices();

// Installs services for the lifetime of the scope and puts the previous ones back after it.
class tUiServicesScope {
public:
    explicit tUiServicesScope(tUiServices &services);
    ~tUiServicesScope();
    tUiServicesScope(const tUiServicesScope &) = delete;
    tUiServicesScope &operator=(const tUiServicesScope &) = delete;

private:
    tUiServices *m_previous;
};

// The answer a box gives when nobody presses a button: its default button.
int DefaultMessageResult(int flags);
