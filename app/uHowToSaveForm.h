#pragma once
// The how-to-save dialog: after a verse was edited in the song-order editor, the operator chooses where the
// edit goes. A private store offers its store file; a public store offers a local variant, overwriting the
// public file or making the store private; both offer a free text of the song order and dropping the edit.

#include "app/uAddVerseSave.h"

#include <QDialog>

class QLabel;
class QStackedWidget;
class tVersszak;

// Runs the dialog for verse; Cancel when the operator closed it without a choice.
tSaveMode AskHowToSave(QWidget *owner, const tVersszak &verse);

class tHowToSaveForm : public QDialog {
    Q_OBJECT
public:
    explicit tHowToSaveForm(QWidget *owner);
    // The question and the page that fit the store of verse.
    void Prepare(const tVersszak &verse);
    tSaveMode Mode() const { return m_mode; }

private:
    void AddChoice(QWidget *page, const char *button, const char *caption, const char *label, const char *text,
                   tSaveMode mode);

    QLabel *m_infoLbl;
    QStackedWidget *m_pgFrm;
    QWidget *m_privatPg;
    QWidget *m_publicPg;
    tSaveMode m_mode = tSaveMode::Cancel;
};
