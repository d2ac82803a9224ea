#pragma once
// A tUiServices double for tests: records every message box and file dialog and answers from a script, never
// blocking.

#include "platform/uUiServices.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct AskedInput {
    std::string caption;
    std::string prompt;
    std::string value;
    bool password = false;
};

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
    // Input and password boxes take their answers in order, each made when the box opens (so an answer can be
    // what the test learnt meanwhile); when none is left the box is cancelled.
    std::deque<std::function<std::string()>> inputAnswers;
    std::vector<AskedInput> inputs;

    void AnswerInput(const std::string &text)
    {
        inputAnswers.push_back([text] { return text; });
    }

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

    std::string InputBox(const std::string &caption, const std::string &prompt, const std::string &value) override
    {
        return InputAnswer({caption, prompt, value, false});
    }
    std::string PasswordBox(const std::string &caption, const std::string &prompt) override
    {
        return InputAnswer({caption, prompt, {}, true});
    }

private:
    std::string InputAnswer(const AskedInput &asked)
    {
        inputs.push_back(asked);
        if (inputAnswers.empty())
            return asked.value;
        const std::function<std::string()> answer = std::move(inputAnswers.front());
        inputAnswers.pop_front();
        return answer();
    }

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
