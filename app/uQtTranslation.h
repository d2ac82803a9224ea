#pragma once
// Qt's own texts in Hungarian: the buttons and labels of the standard dialogs ("Mégse", "Fájlnév") speak the
// program's language whatever the system's language is.

class QTranslator;

// Loads Qt's Hungarian translation into translator and installs it in the application; false (and nothing
// installed) when the translation is not on this machine.
bool LoadQtTranslation(QTranslator &translator);
