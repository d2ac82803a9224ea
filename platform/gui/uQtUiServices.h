#pragma once
// The program's user-interface services: real modal Qt dialogs, owned by the window active at the moment, which
// has the keyboard again after them.

#include "platform/uUiServices.h"

class tQtUiServices final : public tUiServices {
public:
    int MessageBox(const std::string &text, const std::string &caption, int flags) override;
    // File dialogs open at the top-left corner of the window active at the moment (the main window).
    std::vector<std::string> OpenFileDialog(const tFileDialogSpec &spec, bool multiple) override;
    std::string SaveFileDialog(const tFileDialogSpec &spec) override;
    std::string InputBox(const std::string &caption, const std::string &prompt, const std::string &value) override;
    std::string PasswordBox(const std::string &caption, const std::string &prompt) override;
};
