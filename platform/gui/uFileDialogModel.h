#pragma once
// The file dialogs' size and date columns in the program's locale: Qt's file model formats them in the system's
// locale, so a Hungarian program on an English system would list "15 Dec 2025".

class QFileDialog;

// Lays a model over the dialog's files that formats sizes and dates in the default locale (QLocale()).
void LocaliseFileDialog(QFileDialog &dialog);
