#pragma once
// The display pages of the settings dialog: "Megjelenés" (song-order folders, saving, load errors), "Vetített kép"
// (colours, fonts, sizes and pictures of the projection) and "Listák" (the list font, hover previews and list
// behaviour). They show one profile at a time and write it back; the live settings stay untouched until OK.

#include "setup/uSetupForm.h"

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class tChangeList;

// A font list: "(default)" and the installed families. The operator may type a name; only a name that is one of
// the entries is stored, and only when it differs from the loaded one.
class tSetupFontChoice {
public:
    tSetupFontChoice(QComboBox *box, const std::vector<std::string> &families);
    void Load(const std::string &font);
    // The entry to store, or the loaded font when the operator chose nothing new or typed an unknown name.
    std::string Stored(const std::string &current) const;

private:
    QComboBox *m_box;
    std::string m_loaded;
};

// A font sample box: one Hungarian phrase with all the accented letters, then the same in capitals. Its size
// follows the font when the font is set; painting only draws.
class tFontSample : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kPhrase = "Árvíztűrő tükörfúrógép, őszi ünnep";

    explicit tFontSample(QWidget *parent = nullptr);
    // "(default)" or an empty name draws in the dialog's font.
    void SetFontName(const std::string &name);
    void PunkosdPaint();

protected:
    void paintEvent(QPaintEvent *) override { PunkosdPaint(); }
};

// "Megjelenés"
class tSetupShowPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupShowPage(tGlobals &globals);
    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    void DiaDirBtnClick();
    void DiaDir2BtnClick();
    void AutoLoadDiaCkClick();

private:
    QLineEdit *m_diaDirEd;
    QLineEdit *m_diaDir2Ed;
    QCheckBox *m_noQueryCk;
    QCheckBox *m_autoSave;
    QCheckBox *m_autoLoadDiaCk;
    QCheckBox *m_noTxtTitleCk;
    QCheckBox *m_songLstCk;
    QCheckBox *m_strikeProjCk;
    QCheckBox *m_useTxHibaCk;
    QCheckBox *m_useTxHibaMsgCk;
    QCheckBox *m_largeBtnsCk;
};

// "Vetített kép"
class tSetupProjPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupProjPage(tGlobals &globals);
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    // The clicked colour panel takes the colour chosen in the dialog's colour dialog.
    void ColorBtnClick(int panel);
    void BkPicBtnClick();
    void FontLstChange();

private:
    void ShowColor(int panel, int32_t windowsColour);

    std::array<QPushButton *, 4> m_colorBtns{}; // BkColor, TxtColor, HiColor, OffColor
    std::array<int32_t, 4> m_colors{};
    QColorDialog *m_colorDlg;
    QComboBox *m_fontLst;
    tSetupFontChoice m_font;
    tFontSample *m_projTestTxt;
    QSpinBox *m_fontSize;
    QSpinBox *m_titleSize;
    QSpinBox *m_indentEd;
    QCheckBox *m_resizeCk;
    QLineEdit *m_bkPicEd;
    tChangeList *m_spacing;
    tChangeList *m_kottaPerc;
    tChangeList *m_akkordPerc;
    tChangeList *m_backTransPerc;
    tChangeList *m_blankTransPerc;
    QCheckBox *m_boldCk;
    QCheckBox *m_hCenterCk;
    QCheckBox *m_vCenterCk;
    QCheckBox *m_transCk;
    QSpinBox *m_maxTransEd;
    QCheckBox *m_hideTitleCk;
    QCheckBox *m_inverzKottaCk;
    tChangeList *m_bgMode;
    tChangeList *m_stretchMode;
};

// "Listák"
class tSetupLstPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupLstPage(tGlobals &globals);
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    void HintCkClick();
    void FollowControls() override { HintCkClick(); }
    void ListNameChange();

private:
    QComboBox *m_listName;
    tSetupFontChoice m_font;
    tFontSample *m_listTestTxt;
    QSpinBox *m_listSize;
    QCheckBox *m_hintCk;
    QSpinBox *m_hint1Ed;
    QSpinBox *m_hint2Ed;
    QCheckBox *m_lstSearchCk;
    QCheckBox *m_indentedLstCk;
    QCheckBox *m_dblDiaCk;
    QCheckBox *m_soundCk;
    QCheckBox *m_autoSndFwdCk;
    QCheckBox *m_lstLimCk1;
    QCheckBox *m_lstLimCk2;
};
