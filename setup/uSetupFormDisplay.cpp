/*
 * Builds three settings pages, "Megjelenés", "Vetített kép" and "Listák", and the widgets they
 * share: font choosers, font samples, and builders for spin boxes and lists. Each page fills its
 * controls from a tProfil in LoadProfil and writes them back in StoreProfil; of these pages only
 * the large-buttons check goes to the machine-wide settings. Values are guarded on the way back:
 * the percentage and mode lists write only when they report a change, and a font chooser keeps the
 * profile's name unless the operator picked a listed entry. Font samples follow their combo box
 * text and are set once more at the end of each load.
 */
#include "setup/uSetupFormDisplay.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uProjektedForm.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "setup/uSetupFormTools.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// First entry of every font chooser; a sample given this name or an empty one shows the base font
// unchanged.
constexpr const char *kDefaultFont = "(default)";
// Upper limit in milliseconds for both hint spin boxes and for HintMs.
constexpr int kHintMaxMs = 10000;

// Sets parent and object name and returns the same widget, so a member can be built in one
// initializer expression.
template <class T>
T *Named(QWidget *parent, const char *name, T *widget)
{
    widget->setParent(parent);
    widget->setObjectName(name);
    return widget;
}

// step is the arrow increment; the fixed size policy keeps the box from stretching in its row.
QSpinBox *SpinBox(QWidget *parent, const char *name, int min, int max, int step = 1)
{
    auto *box = Named(parent, name, new QSpinBox);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// A list of percentages from first to last: "100%", "110%" …; width pads the numbers with blanks.
tChangeList *PercentList(QWidget *parent, const char *name, int first, int last, int width = 0)
{
    auto *box = new tChangeList(name, parent);
    // Entry i is first + 10·i: first 10 and last 200 give 20 entries, "10%" to "200%". With width
    // 4 the number is right-aligned to four places, from "   0%" to " 100%".
    for (int p = first; p <= last; p += 10)
        box->addItem(QString("%1%").arg(p, width));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// The entry index is what StoreProfil writes as BgMode or StretchMode, so the order of the
// captions matters.
tChangeList *TextList(QWidget *parent, const char *name, std::initializer_list<const char *> entries)
{
    auto *box = new tChangeList(name, parent);
    for (const char *entry : entries)
        box->addItem(QString::fromUtf8(entry));
    return box;
}

// A line edit with its "..." button in one row.
QHBoxLayout *WithButton(QWidget *edit, QPushButton *button)
{
    // The edit takes all spare width; the button stays 32 px wide.
    button->setFixedWidth(32);
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// Builds the file dialog filter from the image formats this Qt build can read: formats png and jpg
// give "Képek (*.png *.jpg)|*.png;*.jpg|Minden fájl (*.*)|*.*".
QString PictureFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format);
    return "Képek (" + patterns.join(' ') + ")|" + patterns.join(';') + "|Minden fájl (*.*)|*.*";
}

// Profiles hold hint delays in tenths of a second and the spin boxes in milliseconds, so 15 gives
// 1500. The product is taken in 64 bits and then clamped to 0…kHintMaxMs, so 200 gives 10000 and a
// negative value gives 0.
int32_t HintMs(int32_t tenths)
{
    return int32_t(std::clamp<int64_t>(int64_t(tenths) * 100, 0, kHintMaxMs));
}

} // namespace

// ---- lists

tSetupFontChoice::tSetupFontChoice(QComboBox *box, const std::vector<std::string> &families)
    : m_box(box)
{
    // Editable so that a name can be typed, but NoInsert keeps typed text out of the list.
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    // The default entry is index 0, ahead of the families.
    m_box->addItem(kDefaultFont);
    for (const std::string &family : families)
        m_box->addItem(QStr(family));
}

void tSetupFontChoice::Load(const std::string &font)
{
    // The loaded name is kept so that Stored can tell whether the operator touched the box.
    m_loaded = font;
    // Matching ignores case. A name not in the list gives index −1 and no selection, but
    // setEditText still shows it.
    m_box->setCurrentIndex(m_box->findText(QStr(font), Qt::MatchFixedString));
    m_box->setEditText(QStr(font));
}

std::string tSetupFontChoice::Stored(const std::string &current) const
{
    const QString text = m_box->currentText();
    // Unchanged text returns the profile's current value, so a font missing from the list passes
    // through untouched.
    if (StdStr(text) == m_loaded)
        return current;
    // Changed text counts only when it names an entry, and then in the entry's spelling: typed
    // "arial" with a listed "Arial" stores "Arial". Text that matches nothing keeps the current
    // value.
    const int entry = m_box->findText(text, Qt::MatchFixedString);
    return entry < 0 ? current : StdStr(m_box->itemText(entry));
}

// ---- font samples

tFontSample::tFontSample(QWidget *parent)
    : QWidget(parent)
{
    // A paint box keeps its state when the rights disable the page.
    MarkPaintBox(*this);
    // Before the widget has a parent, the base is a default QFont.
    SetFontName({});
}

void tFontSample::SetFontName(const std::string &name)
{
    // The sample starts from the parent's font, so only the family differs from the page's own
    // text.
    QFont sample = parentWidget() ? parentWidget()->font() : QFont();
    if (!name.empty() && name != kDefaultFont)
        sample.setFamily(QStr(name));
    setFont(sample);
    const QFontMetrics metrics(sample);
    const QString phrase = QString::fromUtf8(kPhrase);
    // Wide enough for the phrase in both lower and upper case, and tall enough for the two lines
    // that PunkosdPaint draws.
    const QSize size(std::max(metrics.horizontalAdvance(phrase), metrics.horizontalAdvance(phrase.toUpper())),
                     2 * metrics.height());
    if (size != this->size())
        setFixedSize(size); // the layout places the new size; the next paint draws it
    // Repaints even when the size stays the same, since the family may have changed.
    update();
}

void tFontSample::PunkosdPaint()
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString phrase = QString::fromUtf8(kPhrase);
    // Each line is placed by its baseline: the first at the ascent, the second one line height
    // lower and in upper case.
    painter.drawText(0, metrics.ascent(), phrase);
    painter.drawText(0, metrics.height() + metrics.ascent(), phrase.toUpper());
}

// ---- "Megjelenés"

tSetupShowPage::tSetupShowPage(tGlobals &)
    : m_diaDirEd(Named(this, "DiaDirEd", new QLineEdit)),
      m_diaDir2Ed(Named(this, "DiaDir2Ed", new QLineEdit)),
      m_noQueryCk(NamedCheckBox("NoQueryCk", "Ne figyelmeztessen énekrend mentésére", this)),
      m_autoSave(NamedCheckBox("AutoSave", "Automatikus énekrend mentés", this)),
      m_autoLoadDiaCk(NamedCheckBox("AutoLoadDiaCk", "Adott naphoz mentett énekrend betöltése indításkor", this)),
      m_noTxtTitleCk(NamedCheckBox("NoTxtTitleCk", "TXT fájlok nevét ne írja címsorba", this)),
      m_songLstCk(NamedCheckBox("SongLstCk", "\"Énekrend\" lista gomb (főablakban alul)", this)),
      m_strikeProjCk(NamedCheckBox("StrikeProjCk", "Feltűnő \"VETÍTÉS\" jelzések", this)),
      m_useTxHibaCk(NamedCheckBox("UseTxHibaCk", "listába szürkével", this)),
      m_useTxHibaMsgCk(NamedCheckBox("UseTxHibaMsgCk", "hibaüzenet", this)),
      m_largeBtnsCk(NamedCheckBox("LargeBtnsCk", "Nagy gombok érintőképernyőhöz", this))
{
    auto *diaDirBtn = Named(this, "DiaDirBtn", new QPushButton("..."));
    auto *diaDir2Btn = Named(this, "DiaDir2Btn", new QPushButton("..."));
    auto *dirs = new QGroupBox("Dia-mentési/betöltési könyvtár:", this);
    auto *dirRows = new QFormLayout(dirs);
    dirRows->addRow("1.", WithButton(m_diaDirEd, diaDirBtn));
    dirRows->addRow("2.", WithButton(m_diaDir2Ed, diaDir2Btn));
    auto *errors = new QGroupBox("Betöltési hibák:", this);
    auto *errorRow = new QHBoxLayout(errors);
    errorRow->addWidget(m_useTxHibaCk);
    errorRow->addWidget(m_useTxHibaMsgCk);
    errorRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dirs);
    for (QWidget *box : std::initializer_list<QWidget *>{m_autoLoadDiaCk, m_autoSave, m_noQueryCk, m_noTxtTitleCk,
                                                         m_songLstCk, m_strikeProjCk, m_largeBtnsCk})
        layout->addWidget(box);
    layout->addWidget(errors);
    layout->addStretch(1);

    connect(diaDirBtn, &QPushButton::clicked, this, &tSetupShowPage::DiaDirBtnClick);
    connect(diaDir2Btn, &QPushButton::clicked, this, &tSetupShowPage::DiaDir2BtnClick);
    // clicked comes from the operator only, so loading the page never warns.
    connect(m_autoLoadDiaCk, &QCheckBox::clicked, this, &tSetupShowPage::AutoLoadDiaCkClick);
}

void tSetupShowPage::LoadSettings(const tGlobals &globals)
{
    // Large buttons is this page's only machine-wide setting; every other control here belongs to
    // the profile.
    m_largeBtnsCk->setChecked(globals.GetLargeBtns());
}

void tSetupShowPage::StoreSettings(tGlobals &globals) const
{
    globals.SetLargeBtns(m_largeBtnsCk->isChecked());
}

void tSetupShowPage::LoadProfil(const tProfil &profil)
{
    m_diaDirEd->setText(QStr(profil.DiaDir));
    m_diaDir2Ed->setText(QStr(profil.DiaDir2));
    m_noQueryCk->setChecked(profil.NoQuerySave);
    m_noTxtTitleCk->setChecked(profil.NoTxtTitle);
    m_autoLoadDiaCk->setChecked(profil.AutoLoadDia);
    m_songLstCk->setChecked(profil.UseSongLst);
    m_useTxHibaCk->setChecked(profil.UseTxHiba);
    m_useTxHibaMsgCk->setChecked(profil.UseTxHibaMsg);
    m_strikeProjCk->setChecked(profil.StrikeProjektSignal);
    m_autoSave->setChecked(profil.AutoSave);
}

void tSetupShowPage::StoreProfil(tProfil &profil) const
{
    profil.DiaDir = StdStr(m_diaDirEd->text());
    profil.DiaDir2 = StdStr(m_diaDir2Ed->text());
    profil.NoQuerySave = m_noQueryCk->isChecked();
    profil.NoTxtTitle = m_noTxtTitleCk->isChecked();
    profil.AutoLoadDia = m_autoLoadDiaCk->isChecked();
    profil.UseSongLst = m_songLstCk->isChecked();
    profil.UseTxHiba = m_useTxHibaCk->isChecked();
    profil.UseTxHibaMsg = m_useTxHibaMsgCk->isChecked();
    profil.StrikeProjektSignal = m_strikeProjCk->isChecked();
    profil.AutoSave = m_autoSave->isChecked();
}

void tSetupShowPage::DiaDirBtnClick()
{
    const QString dir = ChooseDirectory(
        this, "Válassza ki a DIA fájlok elsődleges mentési/betöltési könyvtárát:", m_diaDirEd->text());
    // An empty result means the dialog was cancelled; the edit keeps its text.
    if (!dir.isEmpty())
        m_diaDirEd->setText(dir);
}

void tSetupShowPage::DiaDir2BtnClick()
{
    const QString dir = ChooseDirectory(
        this, "Válassza ki a DIA fájlok másodlagos mentési/betöltési könyvtárát:", m_diaDir2Ed->text());
    // Same rule as for the first directory.
    if (!dir.isEmpty())
        m_diaDir2Ed->setText(dir);
}

void tSetupShowPage::AutoLoadDiaCkClick()
{
    // Warns only when the box has just been checked and both directories are empty; either
    // directory being set is enough to skip the warning.
    if (!m_autoLoadDiaCk->isChecked() || !m_diaDirEd->text().isEmpty() || !m_diaDir2Ed->text().isEmpty())
        return;
    WarningBox("Ez a lehetőség csak akkor fog helyesen működni, ha megadja a dia-mentési könyvtárat!");
    // Focus moves to the first directory so the operator can fill it in at once.
    m_diaDirEd->setFocus();
}

// ---- "Vetített kép"

tSetupProjPage::tSetupProjPage(tGlobals &globals)
    : m_colorDlg(new QColorDialog(this)),
      m_fontLst(Named(this, "FontLst", new QComboBox)),
      m_font(m_fontLst, globals.FontFamilies()),
      m_projTestTxt(Named(this, "ProjTestTxt", new tFontSample)),
      m_fontSize(SpinBox(this, "FontSize", FontSizeRange.Min, FontSizeRange.Max, 2)),
      m_titleSize(SpinBox(this, "TitleSize", FontSizeRange.Min, FontSizeRange.Max, 2)),
      m_indentEd(SpinBox(this, "IndentEd", LeftIndentRange.Min, LeftIndentRange.Max)),
      m_resizeCk(NamedCheckBox("ResizeCk", "Automatikus kicsinyítés", this)),
      m_bkPicEd(Named(this, "BkPicEd", new QLineEdit)),
      m_spacing(PercentList(this, "SpacingLst", 100, 200)),
      m_kottaPerc(PercentList(this, "KottaPercLst", 10, 200)),
      m_akkordPerc(PercentList(this, "AkkordPercLst", 10, 200)),
      m_backTransPerc(PercentList(this, "BackTransPercLst", 0, 100, 4)),
      m_blankTransPerc(PercentList(this, "BlankTransPercLst", 0, 100, 4)),
      m_boldCk(NamedCheckBox("BoldCk", "Félkövér", this)),
      m_hCenterCk(NamedCheckBox("HCenterCk", "Sorközépre", this)),
      m_vCenterCk(NamedCheckBox("VCenterCk", "Lapközépre", this)),
      m_transCk(NamedCheckBox("TransCk", "Áttűnés:", this)),
      m_maxTransEd(SpinBox(this, "MaxTransEd", int(MinTransTime), int(MaxTransTimeLimit), 100)),
      m_hideTitleCk(NamedCheckBox("HideTitleCk", "Címsor elrejtése", this)),
      m_inverzKottaCk(NamedCheckBox("InverzKottaCk", "Inverz kottaszínek", this)),
      m_bgMode(TextList(this, "BgModeLst", {"Középre", "Arányosan", "Kitöltve", "Csempézve", "Tükrözve"})),
      m_stretchMode(TextList(this, "StretchModeLst",
                             {"Op.rendszer", "Éles", "Alap", "Négyzetes", "Mitchell", "Blackman", "SinC", "Bessel",
                              "Gauss", "Doboz", "Hermite", "Lánczos", "Kvadratikus", "Köbös", "Catrom", "Kétirányú",
                              "Hamming"}))
{
    // One colour dialog is kept for all four buttons; DontUseNativeDialog makes Qt show its own
    // dialog instead of the platform's.
    m_colorDlg->setObjectName("ColorDlg");
    m_colorDlg->setOption(QColorDialog::DontUseNativeDialog);
    // Button i is colour panel i: 0 background, 1 text, 2 highlight, 3 off. This is the order of
    // the ShowColor calls in LoadProfil and of m_colors in StoreProfil.
    static constexpr std::array<const char *, 4> kColorNames{"BkColor", "TxtColor", "HiColor", "OffColor"};
    for (size_t i = 0; i < m_colorBtns.size(); ++i) {
        m_colorBtns[i] = Named(this, kColorNames[i], new QPushButton);
        m_colorBtns[i]->setFixedSize(48, 22);
        // i is captured by value, so each button opens the dialog for its own panel.
        connect(m_colorBtns[i], &QPushButton::clicked, this, [this, i] { ColorBtnClick(int(i)); });
    }

    auto *colors = new QGroupBox(" Színek: ", this);
    auto *colorGrid = new QGridLayout(colors);
    const char *colorCaptions[] = {"Háttér:", "Szöveg:", "Kiemelt:", "Kikapcsolt:"};
    for (int i = 0; i < 4; ++i) {
        colorGrid->addWidget(new QLabel(QString::fromUtf8(colorCaptions[i])), i, 0);
        colorGrid->addWidget(m_colorBtns[size_t(i)], i, 1);
    }
    // The transparency lists sit beside the background row and the off row.
    colorGrid->addWidget(new QLabel("Átlátszó:"), 0, 2);
    colorGrid->addWidget(m_backTransPerc, 0, 3);
    colorGrid->addWidget(new QLabel("Átlátszó:"), 3, 2);
    colorGrid->addWidget(m_blankTransPerc, 3, 3);
    colorGrid->setColumnStretch(4, 1);

    auto *style = new QGroupBox("Globális stílus:", this);
    auto *styleRow = new QHBoxLayout(style);
    styleRow->addWidget(m_boldCk);
    styleRow->addWidget(m_hCenterCk);
    styleRow->addWidget(m_vCenterCk);
    styleRow->addStretch(1);

    auto *sizes = new QFormLayout;
    sizes->addRow("Betűméret:", m_fontSize);
    sizes->addRow("Címsor betűméret:", m_titleSize);
    sizes->addRow("Behúzás (karakter):", m_indentEd);
    sizes->addRow("Sorköz:", m_spacing);
    sizes->addRow("Kottaméret:", m_kottaPerc);
    sizes->addRow("Akkordméret:", m_akkordPerc);

    auto *boxes = new QVBoxLayout;
    for (QWidget *box : std::initializer_list<QWidget *>{m_resizeCk, m_hideTitleCk, m_inverzKottaCk})
        boxes->addWidget(box);
    auto *trans = new QHBoxLayout;
    trans->addWidget(m_transCk);
    trans->addWidget(m_maxTransEd);
    trans->addWidget(new QLabel("ezredmp"));
    trans->addStretch(1);
    boxes->addLayout(trans);
    boxes->addStretch(1);

    auto *middle = new QHBoxLayout;
    middle->addLayout(sizes);
    middle->addSpacing(16);
    middle->addLayout(boxes, 1);

    auto *font = new QFormLayout;
    font->addRow("Betűtípus:", m_fontLst);
    font->addRow("", m_projTestTxt);

    auto *bkPicBtn = Named(this, "BkPicBtn", new QPushButton("..."));
    auto *pictures = new QFormLayout;
    pictures->addRow("Háttérkép (amikor nincs vetítés):", WithButton(m_bkPicEd, bkPicBtn));
    pictures->addRow("", m_bgMode);
    pictures->addRow("Képek átméretezése:", m_stretchMode);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(colors);
    layout->addLayout(font);
    layout->addLayout(middle);
    layout->addWidget(style);
    layout->addLayout(pictures);
    layout->addStretch(1);

    connect(bkPicBtn, &QPushButton::clicked, this, &tSetupProjPage::BkPicBtnClick);
    connect(m_fontLst, &QComboBox::currentTextChanged, this, &tSetupProjPage::FontLstChange);
}

void tSetupProjPage::ShowColor(int panel, int32_t windowsColour)
{
    // The profile's colour value is kept as it came, so StoreProfil writes back exactly what was
    // loaded or picked; the button only shows it through ColorOf.
    m_colors[size_t(panel)] = windowsColour;
    m_colorBtns[size_t(panel)]->setStyleSheet("background-color: " + ColorOf(windowsColour).name());
}

void tSetupProjPage::LoadProfil(const tProfil &profil)
{
    ShowColor(0, profil.BkColor);
    ShowColor(1, profil.TxtColor);
    ShowColor(2, profil.HiColor);
    ShowColor(3, profil.BlankColor);
    m_font.Load(profil.FontName);
    m_fontSize->setValue(profil.FontSize);
    m_titleSize->setValue(profil.TitleSize);
    m_indentEd->setValue(profil.LeftIndent);
    m_resizeCk->setChecked(profil.AutoResize);
    m_bkPicEd->setText(QStr(profil.BlankPicFile));
    m_spacing->Load(PercToTrack100(profil.Spacing100));
    m_kottaPerc->Load(PercToTrack10(profil.KottaPerc));
    m_akkordPerc->Load(PercToTrack10(profil.AkkordPerc));
    // The +10 here is undone by the −10 in StoreProfil, so a transparency that is read back maps
    // to the value it was loaded from.
    m_backTransPerc->Load(PercToTrack10(profil.BackTransPerc + 10));
    m_blankTransPerc->Load(PercToTrack10(profil.BlankTransPerc + 10));
    // Bit 0 of DefCharAttribs is bold; StoreProfil writes 1 or 0, so no other bit of it is kept.
    m_boldCk->setChecked(profil.DefCharAttribs & 1);
    m_hCenterCk->setChecked(profil.HCenter);
    m_vCenterCk->setChecked(profil.VCenter);
    m_transCk->setChecked(profil.UseTransitions);
    // Values above MaxTransTimeLimit are cut to it before they reach the spin box.
    m_maxTransEd->setValue(int(std::min(profil.MaxTransTime, MaxTransTimeLimit)));
    m_hideTitleCk->setChecked(profil.HideTitle);
    m_inverzKottaCk->setChecked(profil.InverzKotta);
    m_bgMode->Load(profil.BgMode);
    m_stretchMode->Load(profil.StretchMode);
    // Set explicitly because currentTextChanged does not fire when the loaded font has the same
    // text as the previous one.
    m_projTestTxt->SetFontName(StdStr(m_fontLst->currentText()));
}

void tSetupProjPage::StoreProfil(tProfil &profil) const
{
    profil.BkColor = m_colors[0];
    profil.TxtColor = m_colors[1];
    profil.HiColor = m_colors[2];
    profil.BlankColor = m_colors[3];
    // Stored keeps the profile's font unless the operator picked a listed one.
    profil.FontName = m_font.Stored(profil.FontName);
    profil.FontSize = m_fontSize->value();
    profil.TitleSize = m_titleSize->value();
    profil.LeftIndent = m_indentEd->value();
    profil.AutoResize = m_resizeCk->isChecked();
    profil.BlankPicFile = StdStr(m_bkPicEd->text());
    // The lists write back only when Changed() reports a change, so an untouched list leaves the
    // profile's value as loaded instead of re-deriving it from the list index.
    if (m_spacing->Changed())
        profil.Spacing100 = TrackToPerc100(m_spacing->currentIndex());
    if (m_kottaPerc->Changed())
        profil.KottaPerc = TrackToPerc10(m_kottaPerc->currentIndex());
    if (m_akkordPerc->Changed())
        profil.AkkordPerc = TrackToPerc10(m_akkordPerc->currentIndex());
    if (m_backTransPerc->Changed())
        profil.BackTransPerc = TrackToPerc10(m_backTransPerc->currentIndex()) - 10;
    if (m_blankTransPerc->Changed())
        profil.BlankTransPerc = TrackToPerc10(m_blankTransPerc->currentIndex()) - 10;
    profil.DefCharAttribs = m_boldCk->isChecked() ? 1 : 0;
    profil.HCenter = m_hCenterCk->isChecked();
    profil.VCenter = m_vCenterCk->isChecked();
    profil.UseTransitions = m_transCk->isChecked();
    profil.MaxTransTime = uint32_t(m_maxTransEd->value());
    profil.HideTitle = m_hideTitleCk->isChecked();
    profil.InverzKotta = m_inverzKottaCk->isChecked();
    if (m_bgMode->Changed())
        profil.BgMode = m_bgMode->currentIndex();
    if (m_stretchMode->Changed())
        profil.StretchMode = m_stretchMode->currentIndex();
}

void tSetupProjPage::ColorBtnClick(int panel)
{
    // The dialog starts at the panel's colour. Only Accepted changes the panel, and the choice
    // goes back to the profile's colour form through WindowsColourOf.
    m_colorDlg->setCurrentColor(ColorOf(m_colors[size_t(panel)]));
    if (RunDialog(*m_colorDlg) == QDialog::Accepted)
        ShowColor(panel, WindowsColourOf(m_colorDlg->selectedColor()));
}

void tSetupProjPage::BkPicBtnClick()
{
    const std::vector<std::string> files = UiServices().OpenFileDialog(
        {"Háttérkép kiválasztása", {}, StdStr(m_bkPicEd->text()), StdStr(PictureFilter()), {}}, false);
    if (!files.empty())
        m_bkPicEd->setText(QStr(files.front()));
    // Focus returns to the edit whether or not a file was chosen.
    m_bkPicEd->setFocus();
}

void tSetupProjPage::FontLstChange()
{
    m_projTestTxt->SetFontName(StdStr(m_fontLst->currentText()));
}

// ---- "Listák"

tSetupLstPage::tSetupLstPage(tGlobals &globals)
    : m_listName(Named(this, "ListName", new QComboBox)),
      m_font(m_listName, globals.FontFamilies()),
      m_listTestTxt(Named(this, "ListTestTxt", new tFontSample)),
      m_listSize(SpinBox(this, "ListSize", 8, 20)),
      m_hintCk(NamedCheckBox("HintCk", "Kis előkép:", this)),
      m_hint1Ed(SpinBox(this, "Hint1Ed", 0, kHintMaxMs, 100)),
      m_hint2Ed(SpinBox(this, "Hint2Ed", 0, kHintMaxMs, 100)),
      m_lstSearchCk(NamedCheckBox("LstSearchCk", "Ének-kereső funkció", this)),
      m_indentedLstCk(NamedCheckBox("IndentedLstCk", "Bal behúzás az énekrend-listákban", this)),
      m_dblDiaCk(NamedCheckBox("DblDiaCk", "Dupla diák lehetősége (két versszak egy képre)", this)),
      m_soundCk(NamedCheckBox("SoundCk", "Hang-fájlok lejátszása", this)),
      m_autoSndFwdCk(NamedCheckBox("AutoSndFwdCk", "Utána automatikus továbbítás", this)),
      m_lstLimCk1(NamedCheckBox("LstLimCk1", "Lista görgetése középtájra (egyéni beállítás szerint)", this)),
      m_lstLimCk2(NamedCheckBox("LstLimCk2", "Beállítás engedélyezése (nyilak a lista jobb szélén)", this))
{
    auto *font = new QFormLayout;
    font->addRow("Betűtípus:", m_listName);
    font->addRow("", m_listTestTxt);
    font->addRow("Betűméret:", m_listSize);

    auto *hints = new QGridLayout;
    hints->addWidget(m_hintCk, 0, 0);
    hints->addWidget(new QLabel("Megjelenés (msec):"), 0, 1);
    hints->addWidget(m_hint1Ed, 0, 2);
    hints->addWidget(new QLabel("Látható (msec):"), 1, 1);
    hints->addWidget(m_hint2Ed, 1, 2);
    hints->setColumnStretch(3, 1);

    auto *sound = new QHBoxLayout;
    sound->addWidget(m_soundCk);
    sound->addWidget(m_autoSndFwdCk);
    sound->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(font);
    layout->addLayout(hints);
    for (QWidget *box : std::initializer_list<QWidget *>{m_lstSearchCk, m_indentedLstCk, m_dblDiaCk})
        layout->addWidget(box);
    layout->addLayout(sound);
    layout->addWidget(m_lstLimCk1);
    layout->addWidget(m_lstLimCk2);
    layout->addStretch(1);

    // toggled also fires when the program sets the box, so loading a profile enables or disables
    // the delay boxes too.
    connect(m_hintCk, &QCheckBox::toggled, this, &tSetupLstPage::HintCkClick);
    connect(m_listName, &QComboBox::currentTextChanged, this, &tSetupLstPage::ListNameChange);
}

void tSetupLstPage::LoadProfil(const tProfil &profil)
{
    m_font.Load(profil.ListName);
    m_listSize->setValue(profil.ListSize);
    m_hint1Ed->setValue(HintMs(profil.HintStart));
    m_hint2Ed->setValue(HintMs(profil.HintStop));
    // The hint counts as on only when both delays are positive.
    m_hintCk->setChecked(profil.HintStart > 0 && profil.HintStop > 0);
    // Called again because setChecked with an unchanged state emits no toggled.
    HintCkClick();
    m_lstSearchCk->setChecked(profil.LstSearch);
    m_indentedLstCk->setChecked(profil.IndentedLst);
    m_dblDiaCk->setChecked(profil.UseDblDia);
    m_soundCk->setChecked(profil.UseSound);
    m_autoSndFwdCk->setChecked(profil.AutoSndFwd);
    m_lstLimCk1->setChecked(profil.UseLstLimit > 0);
    // UseLstLimit 1 ticks the first box; 2 or more ticks both.
    m_lstLimCk2->setChecked(profil.UseLstLimit > 1);
    // Set explicitly for the same reason as on the projector page: the sample must follow even
    // when the combo text did not change.
    m_listTestTxt->SetFontName(StdStr(m_listName->currentText()));
}

void tSetupLstPage::StoreProfil(tProfil &profil) const
{
    profil.ListName = m_font.Stored(profil.ListName);
    profil.ListSize = m_listSize->value();
    // Milliseconds go back to tenths, truncating, so 1550 stores 15; an unchecked box stores 0 for
    // both delays.
    profil.HintStart = (m_hintCk->isChecked() ? m_hint1Ed->value() : 0) / 100;
    profil.HintStop = (m_hintCk->isChecked() ? m_hint2Ed->value() : 0) / 100;
    profil.LstSearch = m_lstSearchCk->isChecked();
    profil.IndentedLst = m_indentedLstCk->isChecked();
    profil.UseDblDia = m_dblDiaCk->isChecked();
    profil.UseSound = m_soundCk->isChecked();
    profil.AutoSndFwd = m_autoSndFwdCk->isChecked();
    // Stores 0 for no limit, 1 with the first box, and 2 with both; the second box alone stores 0.
    profil.UseLstLimit = !m_lstLimCk1->isChecked() ? 0 : m_lstLimCk2->isChecked() ? 2 : 1;
}

void tSetupLstPage::HintCkClick()
{
    // EnableControl keeps the delay boxes disabled while the page's rights disable it, whatever
    // the check box says.
    EnableControl(m_hint1Ed, m_hintCk->isChecked());
    EnableControl(m_hint2Ed, m_hintCk->isChecked());
}

void tSetupLstPage::ListNameChange()
{
    m_listTestTxt->SetFontName(StdStr(m_listName->currentText()));
}
