#pragma once
// A tUiServices double for tests: records every message box and file dialog and answers from a script, never
// blocking.

#include "platform/uUiServices.h"

#include <deque>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    std::string caption;
    int flags = 0;
};

class ScriptedUiServices final : public tUiServices {
public:
    // Answers are used in order; when none is left the box's default button is taken.
    std::deque<int> answers;
    std::vector<ShownMessage> shown;
    // File dialogs take their answers in order; when none is left they are cancelled.
    std::deque<std::vector<std::string>> fileAnswers;
    std::vector<tFileDialogSpec> fileDialogs;

    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        shown.push_back({text, caption, flags});
        if (answers.empty())
            return DefaultMessageResult(flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> OpenFileDialog(const tFileDialogSpec &spec, bool) override { return FileAnswer(spec); }
    std::string SaveFileDialog(const tFileDialogSpec &spec) override
    {
        const std::vector<std::string> answer = FileAnswer(spec);
        return answer.empty() ? std::string() : answer.front();
    }

private:
    std::vector<std::string> FileAnswer(const tFileDialogSpec &spec)
    {
        fileDialogs.push_back(spec);
        if (fileAnswers.empty())
            return {};
        std::vector<std::string> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

// Installs a ScriptedUiServices for one test.
class ScriptedUiScope {
public:
    ScriptedUiServices ui;
    ScriptedUiScope() : m_scope(ui) {}

private:
    tUiServicesScope m_scope;
};
