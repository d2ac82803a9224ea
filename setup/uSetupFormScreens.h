#pragma once
// The screens page ("Képernyők": which monitor shows what, the mouse, the projector sync point, the photo
// window and the main window's hiding) and the start and exit page ("Indulás és leállás") of the settings dialog.

#include "setup/uSetupForm.h"

class QCheckBox;
class QLineEdit;
class tChangeList;

class tSetupPgScr : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgScr(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    // The margins preview follows the projection monitor.
    void ScrChange();

private:
    tChangeList *m_scrCtrlLst, *m_scrProjLst, *m_scrFotoLst, *m_fotoModeLst;
    QCheckBox *m_hideCursorCk, *m_projSyncCk, *m_scrollLockCk, *m_hideMainCk;
};

class tSetupPgStart : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgStart(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

private:
    QCheckBox *m_endProjCk, *m_epAsk1Ck, *m_shutdownCk, *m_epAsk2Ck;
    QCheckBox *m_serialOffProjCk, *m_serialOnProjCk, *m_serialNetAskOffCk, *m_serialNetAskOnCk;
    QLineEdit *m_linuxCmdEd;
};
