#pragma once
// A tUiServices double for tests: records every message box and answers from a script, never blocking.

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

    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        shown.push_back({text, caption, flags});
        if (answers.empty())
            return DefaultMessageResult(flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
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
