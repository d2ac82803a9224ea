#pragma once
// The input box: one line of text asked for under a caption and a prompt. It runs through the dialog runner, so
// tests type into it and close it as an operator would.

#include <string>

class QWidget;

// Asks for value (which the edit starts with); true and the typed text on OK, false and value untouched otherwise.
bool InputQuery(QWidget *owner, const std::string &caption, const std::string &prompt, std::string &value);
