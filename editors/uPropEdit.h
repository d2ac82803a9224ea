#pragma once
// The slide-property editor: a song-order row's kind and file, its sound and photo, its own display overrides,
// the song order's common display properties, and a preview of the slide as the projection would show it.

#include "store/uTxList.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class tDiaLst;
class tDiaSound;
class tGlobals;
class tLiteral;
class tTxBase;

// Tri-state display bytes (0 inherit, 1 off, 2 on) and the check box states that show them.
Qt::CheckState CheckStateOf(uint8_t triState);
uint8_t TriStateOf(Qt::CheckState state);

// The files the preview draws, read only when they are regular files (a text file at most MaxTextBytes), and
// read again only when their modification time changes.
class tPreviewFiles {
public:
    static constexpr qint64 MaxTextBytes = 1024 * 1024;
    // Null when the file is missing, not a regular file or too large.
    const tLiteral *Text(const std::string &path, bool noTitle);
    const QImage *Picture(const std::string &path);
    int Reads() const { return m_reads; }

private:
    struct tStamp {
        qint64 Modified = -1;
        qint64 Size = -1;
        bool operator==(const tStamp &) const = default;
    };
    static bool Stamp(const std::string &path, tStamp &stamp);
    std::map<std::string, std::pair<tStamp, std::unique_ptr<tLiteral>>> m_texts;
    std::map<std::string, std::pair<tStamp, QImage>> m_pictures;
    int m_reads = 0;
};

class tPropEditForm : public QDialog {
    Q_OBJECT
public:
    tPropEditForm(tGlobals &globals, tDiaSound *sound, QWidget *parent = nullptr);
    ~tPropEditForm() override;

    // Edits the list's current row and the song order's common properties; false (and no dialog) without a
    // current row or on a jump, and on Cancel.
    bool Execute(tDiaLst &list, tCommonProperties &common);
    // The same, opening on the sound page with the notice that the row has no sound.
    bool ExecuteForSound(tDiaLst &list, tCommonProperties &common);

    // The projection window's size, which the preview follows (1024 x 768 when not given).
    std::function<QSize()> ProjectionSize;
    // The slide as the preview draws it, at the projection area's size.
    QImage PreviewImage();

    void TypRBClick(QRadioButton *button);
    void TxtBtnClick();
    void PicBtnClick();
    void FotoBtnClick();
    void SndBtnClick();
    void ColorBtnClick(QPushButton *swatch);
    void PlayBtnClick(QPushButton *button, bool pressed);
    void OkBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The style controls of one page: the row's own ("Dia") or the song order's ("All").
    struct tStyleControls {
        QCheckBox *FontCk, *FSizeCk, *CSizeCk, *BoldCk, *HCenterCk, *VCenterCk, *IndentCk, *SpacingCk;
        QComboBox *FontLst, *SpacingLst;
        QSpinBox *FSizeEd, *CSizeEd, *IndentEd;
        QCheckBox *ColorCk[4]; // background, text, highlight, off (the common page only)
        QPushButton *ColorBtn[4];
    };
    class tSoundLoan;

    QWidget *CreateTypPage();
    QWidget *CreateSndPage();
    QWidget *CreateDiaPage();
    QWidget *CreateStylePage(tStyleControls &c, const char *prefix, bool common);
    QWidget *CreateViewPage();
    bool Run(tDiaLst &list, tCommonProperties &common, bool forSound);
    void Fill();
    void FillStyle(const tStyleControls &c, const tCommonProperties &value);
    tCommonProperties ReadStyle(const tStyleControls &c, const tCommonProperties &filled) const;
    void Apply();
    void ApplyType();
    void ApplySound();
    void Replace(tTxBase *tx);
    void UpdateTypeControls();
    void SndEdChange();
    void FotoEdChange();
    void SetSwatch(QPushButton *swatch, int32_t colour);
    int32_t ProfileColour(int which) const;
    bool AskMissing(int page, QLineEdit *edit, const std::string &text);
    void ReleasePlayButtons();
    void PlayerEnded();
    void PlayerFailed();
    tCommonProperties PreviewProperties() const;
    // What the operator can change in a group of controls, as one comparable text.
    static QString StateOf(const std::vector<QWidget *> &controls);
    bool Touched(const std::vector<QWidget *> &controls) const;

    tGlobals &m_globals;
    tDiaSound *m_sound;
    QTabWidget *m_pgFrm;
    QLabel *m_diaLbl, *m_sndFileLbl, *m_fotoFileLbl, *m_giveMeSoundLbl;
    QRadioButton *m_typDiaRB, *m_typLitRB, *m_typTxtRB, *m_typPicRB, *m_typSepRB;
    QLineEdit *m_litEd, *m_txtEd, *m_picEd, *m_sepEd, *m_sndEd, *m_fotoEd;
    QPushButton *m_txtBtn, *m_picBtn, *m_sndBtn, *m_fotoBtn, *m_playOrigBtn, *m_playPrivBtn;
    QRadioButton *m_sndOrigRB, *m_sndPrivRB, *m_fotoOrigRB, *m_fotoPrivRB;
    QCheckBox *m_soundCk, *m_soundFwCk, *m_dblDiaCk;
    QDoubleSpinBox *m_fwdmsEd;
    tStyleControls m_dia{}, m_all{};
    QWidget *m_scrBox;

    tDiaLst *m_list = nullptr;
    tCommonProperties *m_common = nullptr;
    int m_row = -1;
    tTxBase *m_tx = nullptr;
    tTxListItemProperties m_filledRow;
    tCommonProperties m_filledCommon;
    bool m_soundColumns = false;
    bool m_linesToText = false;
    tSoundMode m_soundMode = tSoundMode::None;
    std::map<const QWidget *, QString> m_filledState;
    bool m_filling = false;
    std::unique_ptr<tSoundLoan> m_loan;
    tPreviewFiles m_previewFiles;
};
