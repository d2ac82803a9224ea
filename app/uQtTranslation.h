#pragma once
// Qt's own texts in Hungarian: the buttons, labels and file kinds of the standard dialogs speak the program's
// language whatever the system's language is, and Cancel is "Mégsem" there as on the program's own buttons.

#include <QTranslator>

class tQtHungarian : public QTranslator {
public:
    // Loads Qt's Hungarian catalogue, makes Hungarian the default locale (the file kinds, sizes and dates of the
    // file dialogs follow it) and installs this translator; false (and nothing changed) when the catalogue is not
    // on this machine. Install it before the first dialog is made: widgets take their texts when they are built.
    bool Install();

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_qt.isEmpty(); }

private:
    QTranslator m_qt;
};
