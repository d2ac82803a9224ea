/*
 * Shows a modal dialog for one row of a song-order list. It fills its pages from the row, the list
 * logic and the common properties, and lets the operator change the row's type, sound, photo, and
 * per-row and common display styles. Fill ends by recording every control's state as a string, and
 * Touched compares against it, so on Apply only touched values are written and values the controls
 * could not show survive. Run sets the order: Fill, then the modal loop, then Apply, which runs
 * ApplyType, the styles, ApplySound and the photo. While the dialog is shown, a tSoundLoan borrows
 * the shared sound player for test playback. The preview page draws the row with the projection's
 * layout painter.
 */
#include "editors/uPropEdit.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uProjektedForm.h"
#include "display/uProjektedFrame.h"
#include "display/uSound.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Page indexes follow the order in which the constructor adds the tabs. Colour indexes follow the
// four colour slots of tStyleControls and the array in ProfileColour.
enum tPage { TypPg = 0, SndPg = 1, DiaPg = 2, AllPg = 3, ViewPg = 4 };
enum tColour { Bk = 0, Tx = 1, Hi = 2, Off = 3 };

// The page shown last, for the whole run.
int g_lastPage = TypPg;

// Each filter is a series of caption | pattern pairs.
constexpr const char *PictureFilter =
    "Graphic (*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpg;*.jpeg;*.jpe;*.jfif)"
    "|*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpg;*.jpeg;*.jpe;*.jfif"
    "|Bitmaps (*.bmp)|*.bmp|Pixmap (*.xpm)|*.xpm|Portable Network Graphic (*.png)|*.png";
constexpr const char *SoundFilter =
    "Hang-fájlok (*.wav;*.mp3;*wma;*.wax;*.aiff;*.aif;*.aifc;*.au;*.ogg;*.snd;*.mid;*.midi;*.rmi)"
    "|*.wav;*.mp3;*wma;*.wax;*.aiff;*.aif;*.aifc;*.au;*.ogg;*.snd;*.mid;*.midi;*.rmi"
    "|Windows fájl (*.wav;*.wma;*.wax)|*.wav;*.wma;*.wax|MP3 fájl (*.mp3)|*.mp3|AIFF files (*.aif)|*.aif";
constexpr const char *NoSoundNotice = "Ehhez a diához nincs eredeti hangfájl rendelve.\r\n"
                                      "Ha zenét szeretne lejátszani kivetítéskor, adjon meg egy hangfájlt hozzá!";

// Sets the object name and returns the widget, so creating and naming fit in one expression.
template <typename T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(name);
    return widget;
}

// Joins the prefix and the name; for example, "Dia" and "FontCk" give "DiaFontCk", so the controls
// of the two style pages get distinct names.
QString Name(const char *prefix, const char *name) { return QString::fromLatin1(prefix) + QString::fromLatin1(name); }

// An empty path is never a file, and isFile is false for folders.
bool FileExists(const std::string &path) { return !path.empty() && QFileInfo(QStr(path)).isFile(); }

// The display fields of a row as the common properties hold them (no off colour), and back.
tCommonProperties StyleOf(const tTxListItemProperties &row)
{
    tCommonProperties p;
    p.BkColor = row.BkColor;
    p.TxColor = row.TxColor;
    p.HiColor = row.HiColor;
    p.FontName = row.FontName;
    p.FontSize = row.FontSize;
    p.TitleSize = row.TitleSize;
    p.Indent = row.Indent;
    p.Spacing = row.Spacing;
    p.FontBold = row.FontBold;
    p.HCenter = row.HCenter;
    p.VCenter = row.VCenter;
    return p;
}

// Only the display fields are written; the row's other fields, such as its sound and photo files,
// keep their values.
void PutStyle(tTxListItemProperties &row, const tCommonProperties &p)
{
    row.BkColor = p.BkColor;
    row.TxColor = p.TxColor;
    row.HiColor = p.HiColor;
    row.FontName = p.FontName;
    row.FontSize = p.FontSize;
    row.TitleSize = p.TitleSize;
    row.Indent = p.Indent;
    row.Spacing = p.Spacing;
    row.FontBold = p.FontBold;
    row.HCenter = p.HCenter;
    row.VCenter = p.VCenter;
}

// The preview box: the dialog draws into it.
class tScrBox : public QWidget {
public:
    explicit tScrBox(QWidget *parent) : QWidget(parent) { setObjectName("ScrBox"); }
    std::function<void(QPainter &)> Paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // CreateViewPage sets Paint right after construction; an empty Paint would throw
        // std::bad_function_call here.
        Paint(painter);
    }
};

} // namespace

Qt::CheckState CheckStateOf(uint8_t triState)
{
    // Any stored value other than Off or On, Inherit included, shows as partially checked.
    switch (static_cast<tTriState>(triState)) {
    case tTriState::Off:
        return Qt::Unchecked;
    case tTriState::On:
        return Qt::Checked;
    default:
        return Qt::PartiallyChecked;
    }
}

uint8_t TriStateOf(Qt::CheckState state)
{
    // A partially checked box maps back to Inherit.
    const tTriState t = state == Qt::Checked ? tTriState::On : state == Qt::Unchecked ? tTriState::Off : tTriState::Inherit;
    return static_cast<uint8_t>(t);
}

// ---- tPreviewFiles ----------------------------------------------------------------------------------------

bool tPreviewFiles::Stamp(const std::string &path, tStamp &stamp)
{
    const QFileInfo info(QStr(path));
    if (path.empty() || !info.isFile()) // no folders, devices or pipes: reading one could block or never end
        return false;
    // The stamp pairs the modification time in milliseconds with the size, and a change in either
    // forces a reload.
    stamp = {info.lastModified().toMSecsSinceEpoch(), info.size()};
    return true;
}

const tLiteral *tPreviewFiles::Text(const std::string &path, bool noTitle)
{
    tStamp stamp;
    // Text files larger than MaxTextBytes give null and are never loaded.
    if (!Stamp(path, stamp) || stamp.Size > MaxTextBytes)
        return nullptr;
    auto &entry = m_texts[path];
    // A path's entry is loaded when missing or when its stamp differs; m_reads counts each load.
    // The pointer returned points into that cache entry.
    if (!entry.second || !(entry.first == stamp)) {
        entry = {stamp, LoadTextAsLiteral(path, noTitle)};
        ++m_reads;
    }
    return entry.second.get();
}

const QImage *tPreviewFiles::Picture(const std::string &path)
{
    tStamp stamp;
    if (!Stamp(path, stamp))
        return nullptr;
    auto found = m_pictures.find(path);
    // A picture that fails to load is cached as a null image under its stamp. It gives null, and
    // it is not read again until the file changes.
    if (found == m_pictures.end() || !(found->second.first == stamp)) {
        found = m_pictures.insert_or_assign(path, std::make_pair(stamp, LoadPicture(path).image)).first;
        ++m_reads;
    }
    return found->second.second.isNull() ? nullptr : &found->second.second;
}

// ---- the borrowed sound player ----------------------------------------------------------------------------

// Holds the player's own handlers while the dialog is shown and puts them back when it ends, also when the dialog
// is destroyed without being hidden. The dialog's handlers do nothing once the dialog is gone.
class tPropEditForm::tSoundLoan {
public:
    // The player's playing state and both handlers are captured at show time, before the dialog
    // can touch them.
    tSoundLoan(tDiaSound &sound, tPropEditForm &form)
        : WasPlaying(sound.Playing())
        , m_sound(sound)
        , m_onEnd(sound.OnEnd)
        , m_onError(sound.OnError)
        , m_form(&form)
    {
    }
    ~tSoundLoan()
    {
        // Only a test the dialog started is stopped. A playback the main program started and the
        // dialog never replaced keeps running.
        if (Testing && m_sound.Playing())
            m_sound.Stop();
        m_sound.OnEnd = m_onEnd;
        m_sound.OnError = m_onError;
    }
    tSoundLoan(const tSoundLoan &) = delete;
    tSoundLoan &operator=(const tSoundLoan &) = delete;

    void Play(const std::string &file)
    {
        QPointer<tPropEditForm> form = m_form;
        m_sound.OnEnd = [form](tDiaSound *) {
            if (form)
                form->PlayerEnded();
        };
        m_sound.OnError = [form](tDiaSound *) {
            if (form)
                form->PlayerFailed();
        };
        // Testing is set before playing, so from here Stop and the destructor treat the player as
        // the dialog's.
        Testing = true;
        m_sound.FileName = file;
        m_sound.Play();
    }
    void Stop()
    {
        // A release without an earlier test leaves the main program's playback alone.
        if (Testing)
            m_sound.Stop();
    }
    tDiaSound &Sound() { return m_sound; }

    const bool WasPlaying;
    bool Testing = false; // a test of the dialog was started: the player is the dialog's now

private:
    tDiaSound &m_sound;
    tDiaSound::tEvent m_onEnd;
    tDiaSound::tEvent m_onError;
    QPointer<tPropEditForm> m_form;
};

// ---- creation ---------------------------------------------------------------------------------------------

tPropEditForm::tPropEditForm(tGlobals &globals, tDiaSound *sound, QWidget *parent)
    : QDialog(parent)
    , m_globals(globals)
    , m_sound(sound)
{
    // The tabs must be added in tPage order, because the page indexes are used to switch to a
    // page.
    setObjectName("PropEditForm");
    setWindowTitle(QStr("Tulajdonságok"));
    m_pgFrm = Named(new QTabWidget(this), "PgFrm");
    m_pgFrm->addTab(CreateTypPage(), QStr("&Típus"));
    m_pgFrm->addTab(CreateSndPage(), QStr("&Hang és fotó"));
    m_pgFrm->addTab(CreateDiaPage(), QStr("Eg&yedi"));
    // The common page uses prefix "All" and common = true, which gives it the off colour and only
    // two-state boxes.
    m_pgFrm->addTab(CreateStylePage(m_all, "All", true), QStr("&Közös"));
    m_pgFrm->addTab(CreateViewPage(), QStr("&Előnézet"));
    const tDialogButtons buttons = CreateDialogButtons(*this, QStr("Még&sem"));
    // OK goes through OkBtnClick, which can keep the dialog open.
    connect(buttons.OkBtn, &QPushButton::clicked, this, &tPropEditForm::OkBtnClick);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pgFrm, 1);
    outer->addLayout(buttons.Row);
    resize(560, 520);
}

tPropEditForm::~tPropEditForm() = default;

QWidget *tPropEditForm::CreateTypPage()
{
    auto *page = Named(new QWidget, "TypPg");
    // One group makes the five type buttons exclusive. Each click hands its button to TypRBClick,
    // which can offer to turn a verse into typed text.
    auto *group = new QButtonGroup(page);
    auto radio = [&](const char *name, const char *caption) {
        auto *r = Named(new QRadioButton(QStr(caption), page), name);
        group->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, r] { TypRBClick(r); });
        return r;
    };
    auto fileButton = [&](const char *name, void (tPropEditForm::*click)()) {
        auto *b = Named(new QPushButton("...", page), name);
        // Not auto-default, so the browse button never takes over Enter when it has focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    m_diaLbl = Named(new QLabel(page), "DiaLbl");
    m_typDiaRB = radio("TypDiaRB", "Lumora-beli ének");
    m_typLitRB = radio("TypLitRB", "Begépelt ének");
    m_typTxtRB = radio("TypTxtRB", "Szöveg-fájl");
    m_typPicRB = radio("TypPicRB", "Kép-fájl");
    m_typSepRB = radio("TypSepRB", "Elválasztó");
    m_litEd = Named(new QLineEdit(page), "LitEd");
    m_txtEd = Named(new QLineEdit(page), "TxtEd");
    m_picEd = Named(new QLineEdit(page), "PicEd");
    m_sepEd = Named(new QLineEdit(page), "SepEd");
    m_txtBtn = fileButton("TxtBtn", &tPropEditForm::TxtBtnClick);
    m_picBtn = fileButton("PicBtn", &tPropEditForm::PicBtnClick);
    // Each type row has its radio button in column 0 and its field in column 1. The field spans
    // column 2 when the row has no browse button.
    auto *grid = new QGridLayout(page);
    grid->addWidget(m_typDiaRB, 0, 0);
    grid->addWidget(m_diaLbl, 0, 1, 1, 2);
    grid->addWidget(m_typLitRB, 1, 0);
    grid->addWidget(m_litEd, 1, 1, 1, 2);
    grid->addWidget(m_typTxtRB, 2, 0);
    grid->addWidget(m_txtEd, 2, 1);
    grid->addWidget(m_txtBtn, 2, 2);
    grid->addWidget(m_typPicRB, 3, 0);
    grid->addWidget(m_picEd, 3, 1);
    grid->addWidget(m_picBtn, 3, 2);
    grid->addWidget(m_typSepRB, 4, 0);
    grid->addWidget(m_sepEd, 4, 1, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *tPropEditForm::CreateSndPage()
{
    auto *page = Named(new QWidget, "SndPg");
    auto button = [&](const char *name, const char *caption) {
        auto *b = Named(new QPushButton(QStr(caption), page), name);
        b->setAutoDefault(false);
        return b;
    };
    // Sound and photo each get their own group, so the original/private choices do not exclude
    // each other.
    auto *sndGroup = new QButtonGroup(page);
    m_sndOrigRB = Named(new QRadioButton(QStr("E&redeti hang"), page), "SndOrigRB");
    m_sndPrivRB = Named(new QRadioButton(QStr("E&gyedi hang"), page), "SndPrivRB");
    sndGroup->addButton(m_sndOrigRB);
    sndGroup->addButton(m_sndPrivRB);
    m_sndFileLbl = Named(new QLabel(page), "SndFileLbl");
    m_sndEd = Named(new QLineEdit(page), "SndEd");
    m_sndBtn = button("SndBtn", "...");
    m_playOrigBtn = button("PlayOrigBtn", "\u25B6");
    m_playPrivBtn = button("PlayPrivBtn", "\u25B6");
    // The play buttons are checkable, so a pressed button shows that a test is playing. They are
    // disabled when the dialog has no player.
    for (QPushButton *play : {m_playOrigBtn, m_playPrivBtn}) {
        play->setCheckable(true);
        play->setEnabled(m_sound != nullptr);
        connect(play, &QPushButton::clicked, this, [this, play](bool on) { PlayBtnClick(play, on); });
    }
    m_soundCk = Named(new QCheckBox(QStr("H&ang lejátszása engedélyezve"), page), "SoundCk");
    m_soundFwCk = Named(new QCheckBox(QStr("Lejátszás &után következő diára"), page), "SoundFwCk");
    // The notice stays hidden unless Run opens the dialog for sound.
    m_giveMeSoundLbl = Named(new QLabel(QStr(NoSoundNotice), page), "GiveMeSoundLbl");
    m_giveMeSoundLbl->setStyleSheet("color: red; font-weight: bold;");
    m_giveMeSoundLbl->setWordWrap(true);
    m_giveMeSoundLbl->hide();
    auto *fotoGroup = new QButtonGroup(page);
    m_fotoOrigRB = Named(new QRadioButton(QStr("Eredeti &fotó"), page), "FotoOrigRB");
    m_fotoPrivRB = Named(new QRadioButton(QStr("Egyedi f&otó"), page), "FotoPrivRB");
    fotoGroup->addButton(m_fotoOrigRB);
    fotoGroup->addButton(m_fotoPrivRB);
    m_fotoFileLbl = Named(new QLabel(page), "FotoFileLbl");
    m_fotoEd = Named(new QLineEdit(page), "FotoEd");
    m_fotoBtn = button("FotoBtn", "...");
    connect(m_sndBtn, &QPushButton::clicked, this, &tPropEditForm::SndBtnClick);
    connect(m_fotoBtn, &QPushButton::clicked, this, &tPropEditForm::FotoBtnClick);
    // Editing a file path switches the matching radio button through SndEdChange or FotoEdChange.
    connect(m_sndEd, &QLineEdit::textChanged, this, &tPropEditForm::SndEdChange);
    connect(m_fotoEd, &QLineEdit::textChanged, this, &tPropEditForm::FotoEdChange);

    auto *grid = new QGridLayout(page);
    grid->addWidget(m_sndOrigRB, 0, 0);
    grid->addWidget(m_sndFileLbl, 0, 1);
    grid->addWidget(m_playOrigBtn, 0, 3);
    grid->addWidget(m_sndPrivRB, 1, 0);
    grid->addWidget(m_sndEd, 1, 1);
    grid->addWidget(m_sndBtn, 1, 2);
    grid->addWidget(m_playPrivBtn, 1, 3);
    grid->addWidget(m_soundCk, 2, 0, 1, 4);
    grid->addWidget(m_soundFwCk, 3, 0, 1, 4);
    grid->addWidget(m_giveMeSoundLbl, 4, 0, 1, 4);
    grid->addWidget(m_fotoOrigRB, 5, 0);
    grid->addWidget(m_fotoFileLbl, 5, 1, 1, 3);
    grid->addWidget(m_fotoPrivRB, 6, 0);
    grid->addWidget(m_fotoEd, 6, 1);
    grid->addWidget(m_fotoBtn, 6, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget *tPropEditForm::CreateDiaPage()
{
    QWidget *page = CreateStylePage(m_dia, "Dia", false);
    // The cast relies on CreateStylePage giving the page a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    m_dblDiaCk = Named(new QCheckBox(QStr("Összekapcsolva a következő diával"), page), "DblDiaCk");
    // The delay is shown in seconds with three decimals, from 0 to 1000. Fill and Apply convert it
    // to and from milliseconds.
    m_fwdmsEd = Named(new QDoubleSpinBox(page), "FwdmsEd");
    m_fwdmsEd->setDecimals(3);
    m_fwdmsEd->setRange(0, 1000);
    auto *fwd = new QHBoxLayout;
    auto *fwdLbl = new QLabel(QStr("Időzített továbbítás (mperc):"), page);
    fwdLbl->setBuddy(m_fwdmsEd);
    fwd->addWidget(fwdLbl);
    fwd->addWidget(m_fwdmsEd);
    fwd->addStretch();
    // Inserted after the heading label at index 0, so the double-slide box and the delay sit above
    // the style grid.
    layout->insertWidget(1, m_dblDiaCk);
    layout->insertLayout(2, fwd);
    return page;
}

QWidget *tPropEditForm::CreateStylePage(tStyleControls &c, const char *prefix, bool common)
{
    auto *page = Named(new QWidget, common ? "AllPg" : "DiaPg");
    auto check = [&](const char *name, const char *caption) {
        // The temporary name bytes live until the end of the full expression, which covers the
        // setObjectName inside Named.
        return Named(new QCheckBox(QStr(caption), page), Name(prefix, name).toLatin1().constData());
    };
    auto spin = [&](const char *name, int low, int high, int step) {
        auto *s = Named(new QSpinBox(page), Name(prefix, name).toLatin1().constData());
        s->setRange(low, high);
        s->setSingleStep(step);
        return s;
    };
    c.FontCk = check("FontCk", "Betűtípus:");
    c.FontLst = Named(new QComboBox(page), Name(prefix, "FontLst").toLatin1().constData());
    // Index 0 is the default entry, and ReadStyle treats it as no font name.
    c.FontLst->addItem("(default)");
    c.FontLst->addItems(QFontDatabase::families());
    c.FSizeCk = check("FSizeCk", "Betűméret:");
    c.FSizeEd = spin("FSizeEd", 12, 128, 2);
    c.CSizeCk = check("CSizeCk", "Címsor:");
    c.CSizeEd = spin("CSizeEd", 12, 128, 2);
    c.BoldCk = check("BoldCk", "Félkövér");
    c.HCenterCk = check("HCenterCk", "Sorközépre");
    c.VCenterCk = check("VCenterCk", "Lapközépre");
    // Only the row page offers a third state, which Apply stores as Inherit. The common page's
    // boxes stay two-state.
    for (QCheckBox *tri : {c.BoldCk, c.HCenterCk, c.VCenterCk})
        tri->setTristate(!common);
    c.IndentCk = check("IndentCk", "Behúzás:");
    // The spin box shows the stored indent minus 1, so a stored 0 can mean unset; for example,
    // showing 2 stores 3.
    c.IndentEd = spin("IndentEd", 0, 10, 1);
    c.SpacingCk = check("SpacingCk", "Sorköz:");
    c.SpacingLst = Named(new QComboBox(page), Name(prefix, "SpacingLst").toLatin1().constData());
    // This gives 11 entries, 100% to 200% in steps of 10, so an entry's index is (spacing − 100) /
    // 10.
    for (int percent = 100; percent <= 200; percent += 10)
        c.SpacingLst->addItem(QString("%1%").arg(percent));
    // Choosing a value checks its box.
    const std::vector<std::pair<QCheckBox *, QWidget *>> values = {
        {c.FontCk, c.FontLst}, {c.FSizeCk, c.FSizeEd}, {c.CSizeCk, c.CSizeEd}, {c.IndentCk, c.IndentEd},
        {c.SpacingCk, c.SpacingLst}};
    for (const auto &[box, value] : values) {
        auto tick = [this, box = box] {
            // Skipped while filling, because valueChanged also fires on Fill's own setValue calls.
            // activated fires only on the operator's choice.
            if (!m_filling)
                box->setChecked(true);
        };
        if (auto *combo = qobject_cast<QComboBox *>(value))
            connect(combo, &QComboBox::activated, this, tick);
        else
            connect(static_cast<QSpinBox *>(value), &QSpinBox::valueChanged, this, tick);
    }
    const char *colourNames[4][2] = {{"BkColorCk", "BkColorBtn"}, {"TxColorCk", "TxColorBtn"},
                                     {"HiColorCk", "HiColorBtn"}, {"OffColorCk", "OffColorBtn"}};
    const char *colourCaptions[4] = {"Háttér:", "Betű:", "Kiemelt:", "Kikapcsolt:"};
    for (int k = 0; k < 4; ++k) {
        // The row page has no off colour, so that slot stays null, and every loop over the colour
        // slots checks for null.
        c.ColorCk[k] = nullptr;
        c.ColorBtn[k] = nullptr;
        if (k == Off && !common)
            continue;
        QCheckBox *box = c.ColorCk[k] = check(colourNames[k][0], colourCaptions[k]);
        QPushButton *swatch = c.ColorBtn[k] =
            Named(new QPushButton(page), Name(prefix, colourNames[k][1]).toLatin1().constData());
        swatch->setAutoDefault(false);
        swatch->setFixedSize(48, 20);
        // The swatch opens the colour dialog, and a chosen colour also checks the slot's box.
        connect(swatch, &QPushButton::clicked, this, [this, swatch] { ColorBtnClick(swatch); });
        // Unchecking a colour shows the profile's again.
        connect(box, &QCheckBox::clicked, this, [this, box, swatch, k] {
            if (!box->isChecked())
                SetSwatch(swatch, ProfileColour(k));
        });
    }

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStr(common ? "Az egész énekrendre vonatkozó közös tulajdonságok:"
                                             : "Erre a diára vonatkozó egyedi tulajdonságok:"),
                                 page));
    auto *grid = new QGridLayout;
    grid->addWidget(c.FontCk, 0, 0);
    grid->addWidget(c.FontLst, 0, 1, 1, 3);
    grid->addWidget(c.FSizeCk, 1, 0);
    grid->addWidget(c.FSizeEd, 1, 1);
    grid->addWidget(c.CSizeCk, 1, 2);
    grid->addWidget(c.CSizeEd, 1, 3);
    grid->addWidget(c.BoldCk, 2, 0);
    grid->addWidget(c.HCenterCk, 2, 1);
    grid->addWidget(c.VCenterCk, 2, 2);
    grid->addWidget(c.IndentCk, 3, 0);
    grid->addWidget(c.IndentEd, 3, 1);
    grid->addWidget(c.SpacingCk, 3, 2);
    grid->addWidget(c.SpacingLst, 3, 3);
    grid->addWidget(new QLabel(QStr(" Színek: "), page), 4, 0);
    // The order puts Hi and Tx on grid row 5 and Bk and Off on row 6. On the row page, Off's two
    // cells stay empty.
    const int order[4] = {Hi, Tx, Bk, Off};
    for (int i = 0; i < 4; ++i) {
        const int k = order[i];
        if (!c.ColorCk[k])
            continue;
        grid->addWidget(c.ColorCk[k], 5 + i / 2, (i % 2) * 2);
        grid->addWidget(c.ColorBtn[k], 5 + i / 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget *tPropEditForm::CreateViewPage()
{
    auto *page = Named(new QWidget, "ViewPg");
    auto *box = new tScrBox(page);
    // The preview is rebuilt on every paint and scaled to fit, keeping its aspect ratio and
    // centred. For example, 1024×768 in a 400×400 box gives 400×300 at y = 50.
    box->Paint = [this, box](QPainter &painter) {
        painter.fillRect(box->rect(), palette().window());
        const QImage image = PreviewImage();
        if (image.isNull())
            return;
        QSize fit = image.size().scaled(box->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((box->width() - fit.width()) / 2, (box->height() - fit.height()) / 2), fit);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    };
    m_scrBox = box;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(box);
    return page;
}

// ---- running ----------------------------------------------------------------------------------------------

bool tPropEditForm::Execute(tDiaLst &list, tCommonProperties &common) { return Run(list, common, false); }
bool tPropEditForm::ExecuteForSound(tDiaLst &list, tCommonProperties &common) { return Run(list, common, true); }

bool tPropEditForm::Run(tDiaLst &list, tCommonProperties &common, bool forSound)
{
    m_list = &list;
    m_common = &common;
    // The row edited is the list's current item.
    m_row = list.Logic().ItemIndex();
    m_tx = list.Items().GetTx(m_row);
    // A missing row object or a goto row opens no dialog and returns false.
    if (!m_tx || dynamic_cast<tTxGoto *>(m_tx))
        return false;
    // Cleared each run, so the verse-to-text question is asked afresh.
    m_linesToText = false;
    Fill();
    m_giveMeSoundLbl->setVisible(forSound);
    // Opened for sound, the dialog starts on the sound page; otherwise it starts on the page shown
    // last.
    m_pgFrm->setCurrentIndex(forSound ? SndPg : g_lastPage);
    const bool ok = RunDialog(*this) == QDialog::Accepted;
    // The page is remembered even when the dialog is cancelled.
    g_lastPage = m_pgFrm->currentIndex();
    if (ok)
        Apply();
    return ok;
}

void tPropEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A loan is made only on the application's own show, only with a player, and only once per
    // showing.
    if (!event->spontaneous() && m_sound && !m_loan)
        m_loan = std::make_unique<tSoundLoan>(*m_sound, *this);
}

void tPropEditForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Releasing the play buttons and dropping the loan stops a test and gives the player its own
    // handlers back.
    if (!event->spontaneous()) {
        ReleasePlayButtons();
        m_loan.reset();
    }
}

// ---- filling ----------------------------------------------------------------------------------------------

void tPropEditForm::Fill()
{
    // m_filling keeps the change handlers from reacting to Fill's own setters.
    m_filling = true;
    tDiaLstLogic &logic = m_list->Logic();
    const tTxList &items = m_list->Items();
    // These copies are the baseline that ReadStyle starts from, so untouched values come back
    // exactly.
    m_filledRow = items.GetProperties(m_row);
    m_filledCommon = *m_common;
    for (QLineEdit *edit : {m_litEd, m_txtEd, m_picEd, m_sepEd})
        edit->clear();
    m_diaLbl->clear();
    // The type checks run in this order, and the first match wins. The verse button is enabled
    // only when the row holds a verse.
    auto *verse = dynamic_cast<tVersszak *>(m_tx);
    m_typDiaRB->setEnabled(verse != nullptr);
    if (dynamic_cast<tTxSeparator *>(m_tx)) {
        m_typSepRB->setChecked(true);
        m_sepEd->setText(QStr(m_tx->Name));
    } else if (dynamic_cast<tText *>(m_tx)) {
        m_typTxtRB->setChecked(true);
        m_txtEd->setText(QStr(m_tx->Name));
    } else if (dynamic_cast<tKep *>(m_tx)) {
        m_typPicRB->setChecked(true);
        m_picEd->setText(QStr(m_tx->Name));
    } else if (dynamic_cast<tLiteral *>(m_tx)) {
        m_typLitRB->setChecked(true);
        m_litEd->setText(QStr(m_tx->Name));
    } else if (verse) {
        m_typDiaRB->setChecked(true);
        const tKotet *store = verse->Store();
        m_diaLbl->setText(QStr("Lumora: " + (store ? store->Name : std::string()) + "\nÉnek: " +
                               (verse->Song ? verse->Song->Name : std::string()) + "\nVersszak: " + verse->Name));
    }

    m_dblDiaCk->setEnabled(logic.DoubleSlides());
    m_dblDiaCk->setChecked(logic.IsDoubleSlide(m_row));
    // Milliseconds are shown as seconds; for example, 2500 shows as 2.5.
    m_fwdmsEd->setValue(logic.GetForwardMsec(m_row) / 1000.0);

    FillStyle(m_dia, StyleOf(m_filledRow));
    FillStyle(m_all, *m_common);

    m_soundColumns = logic.SoundColumns();
    // Without sound columns the mode is None, and all sound controls are disabled at the end of
    // Fill.
    m_soundMode = m_soundColumns ? logic.GetSoundMode(m_row) : tSoundMode::None;
    m_soundCk->setChecked(m_soundMode == tSoundMode::Play);
    m_soundFwCk->setChecked(m_soundColumns && logic.IsSoundForward(m_row));
    m_sndFileLbl->clear();
    m_sndEd->clear();
    const std::string rowSound = m_filledRow.SoundFile;
    const std::string verseSound = verse ? verse->GetSoundFile() : std::string();
    m_sndFileLbl->setText(QStr(verseSound));
    m_sndOrigRB->setEnabled(!verseSound.empty());
    // The original radio button is chosen only for a verse whose row file equals the verse's own.
    // Otherwise the row's file goes into the private field.
    if (verse && rowSound == verseSound) {
        m_sndOrigRB->setChecked(true);
    } else {
        m_sndPrivRB->setChecked(true);
        m_sndEd->setText(QStr(rowSound));
    }
    const std::string verseFoto = verse ? verse->GetFotoFile() : std::string();
    m_fotoFileLbl->setText(QStr(verseFoto));
    m_fotoOrigRB->setEnabled(verse != nullptr);
    // For a verse, an empty row photo also counts as the original.
    if (verse && (m_filledRow.FotoFile.empty() || m_filledRow.FotoFile == verseFoto)) {
        m_fotoOrigRB->setChecked(true);
        m_fotoEd->clear();
    } else {
        m_fotoPrivRB->setChecked(true);
        m_fotoEd->setText(QStr(m_filledRow.FotoFile));
    }
    // UpdateTypeControls runs before the sound-column disable, so the disable wins.
    UpdateTypeControls();
    if (!m_soundColumns)
        for (QWidget *w : std::initializer_list<QWidget *>{m_sndOrigRB, m_sndPrivRB, m_sndEd, m_sndBtn, m_soundCk,
                                                           m_soundFwCk, m_playOrigBtn, m_playPrivBtn})
            w->setEnabled(false);
    // The states are recorded after every setter has run, as the baseline Touched compares with,
    // so this must stay last in Fill.
    m_filledState.clear();
    for (QWidget *control : findChildren<QWidget *>())
        m_filledState[control] = StateOf({control});
    m_filling = false;
}

void tPropEditForm::FillStyle(const tStyleControls &c, const tCommonProperties &value)
{
    // Unset values show the profile's value with an unchecked box, so the operator sees what
    // applies.
    const tCommonProperties profile = ProfileDisplayProperties(m_globals.Profil());
    const int32_t colours[4] = {value.BkColor, value.TxColor, value.HiColor, value.OffColor};
    for (int k = 0; k < 4; ++k) {
        if (!c.ColorCk[k])
            continue;
        // A colour equal to ColorNotSet leaves its box unchecked and shows the profile's colour.
        const bool set = colours[k] != ColorNotSet;
        c.ColorCk[k]->setChecked(set);
        SetSwatch(c.ColorBtn[k], set ? colours[k] : ProfileColour(k));
    }
    c.FontCk->setChecked(!value.FontName.empty());
    int font = value.FontName.empty() ? 0 : c.FontLst->findText(QStr(value.FontName));
    if (font < 0) { // a font this machine lacks is still shown by name
        c.FontLst->addItem(QStr(value.FontName));
        font = c.FontLst->count() - 1;
    }
    c.FontLst->setCurrentIndex(font);
    c.FSizeCk->setChecked(value.FontSize > 0);
    c.FSizeEd->setValue(value.FontSize > 0 ? value.FontSize : profile.FontSize);
    c.CSizeCk->setChecked(value.TitleSize > 0);
    c.CSizeEd->setValue(value.TitleSize > 0 ? value.TitleSize : profile.TitleSize);
    c.BoldCk->setCheckState(CheckStateOf(value.FontBold));
    c.HCenterCk->setCheckState(CheckStateOf(value.HCenter));
    c.VCenterCk->setCheckState(CheckStateOf(value.VCenter));
    c.IndentCk->setChecked(value.Indent > 0);
    // The stored indent is shown minus 1; for example, stored 3 shows as 2. A stored 0 shows the
    // profile's indent, unchecked.
    c.IndentEd->setValue(value.Indent > 0 ? value.Indent - 1 : profile.Indent);
    c.SpacingCk->setChecked(value.Spacing > 0);
    const int spacing = value.Spacing > 0 ? value.Spacing : profile.Spacing;
    // For example, spacing 130 gives index 3. Values out of range stick to the ends: 250 gives
    // (250 − 100) / 10 = 15, clamped to 10, the 200% entry.
    c.SpacingLst->setCurrentIndex(std::clamp((spacing - 100) / 10, 0, c.SpacingLst->count() - 1));
}

// ---- what the operator changed ----------------------------------------------------------------------------

QString tPropEditForm::StateOf(const std::vector<QWidget *> &controls)
{
    QString state;
    for (QWidget *w : controls) {
        if (!w)
            continue;
        // Check boxes are tested before other buttons, because a check box is also an abstract
        // button and only its check state shows the partial state. A plain button adds its
        // "colour" property, so a swatch's new colour counts as a change.
        if (auto *box = qobject_cast<QCheckBox *>(w))
            state += QString::number(box->checkState());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            state += QString::number(button->isChecked()) + w->property("colour").toString();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            state += edit->text();
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            state += QString::number(spin->value());
        else if (auto *real = qobject_cast<QDoubleSpinBox *>(w))
            state += QString::number(real->value(), 'f', 3);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            state += combo->currentText();
        // A unit separator ends each control's part, so two adjacent values cannot run together
        // into the same string.
        state += QChar(0x1F);
    }
    return state;
}

bool tPropEditForm::Touched(const std::vector<QWidget *> &controls) const
{
    for (QWidget *w : controls) {
        const auto filled = m_filledState.find(w);
        // A control not recorded at Fill counts as touched, and null controls are skipped.
        if (w && (filled == m_filledState.end() || filled->second != StateOf({w})))
            return true;
    }
    return false;
}

// ---- applying ---------------------------------------------------------------------------------------------

tCommonProperties tPropEditForm::ReadStyle(const tStyleControls &c, const tCommonProperties &filled) const
{
    // A value whose controls were not touched stays as it was, also when the controls could not show it.
    tCommonProperties p = filled;
    int32_t *colours[4] = {&p.BkColor, &p.TxColor, &p.HiColor, &p.OffColor};
    for (int k = 0; k < 4; ++k)
        if (c.ColorCk[k] && Touched({c.ColorCk[k], c.ColorBtn[k]}))
            *colours[k] = c.ColorCk[k]->isChecked() ? c.ColorBtn[k]->property("colour").toInt() : ColorNotSet;
    if (Touched({c.FontCk, c.FontLst}))
        p.FontName = c.FontCk->isChecked() && c.FontLst->currentIndex() > 0 ? StdStr(c.FontLst->currentText()) : "";
    if (Touched({c.FSizeCk, c.FSizeEd}))
        p.FontSize = c.FSizeCk->isChecked() ? c.FSizeEd->value() : 0;
    if (Touched({c.CSizeCk, c.CSizeEd}))
        p.TitleSize = c.CSizeCk->isChecked() ? c.CSizeEd->value() : 0;
    if (Touched({c.BoldCk}))
        p.FontBold = TriStateOf(c.BoldCk->checkState());
    if (Touched({c.HCenterCk}))
        p.HCenter = TriStateOf(c.HCenterCk->checkState());
    if (Touched({c.VCenterCk}))
        p.VCenter = TriStateOf(c.VCenterCk->checkState());
    if (Touched({c.IndentCk, c.IndentEd}))
        p.Indent = c.IndentCk->isChecked() ? c.IndentEd->value() + 1 : 0;
    if (Touched({c.SpacingCk, c.SpacingLst}))
        p.Spacing = c.SpacingCk->isChecked() ? 100 + 10 * c.SpacingLst->currentIndex() : 0;
    return p;
}

void tPropEditForm::Apply()
{
    // ApplyType runs first, so the separator test and all later writes see the row's new object.
    ApplyType();
    tDiaLstLogic &logic = m_list->Logic();
    tTxList &items = m_list->Items();
    const bool separator = dynamic_cast<tTxSeparator *>(items.GetTx(m_row)) != nullptr;
    const bool typeTouched = Touched({m_typDiaRB, m_typLitRB, m_typTxtRB, m_typPicRB, m_typSepRB});
    // Double-slide is toggled only when the box differs from the list's current state.
    if (m_dblDiaCk->isChecked() != logic.IsDoubleSlide(m_row))
        logic.ToggleDoubleSlide(m_row);
    // A row that is a separator after the type controls were touched loses its double-slide link.
    if (separator && typeTouched)
        items.SetDblDia(m_row, false);
    if (Touched({m_fwdmsEd}))
        logic.SetForwardMsec(m_row, static_cast<int32_t>(std::lround(m_fwdmsEd->value() * 1000)));

    // The row's properties are read fresh and only their display fields replaced, so the sound and
    // photo fields written later start from the current row.
    tTxListItemProperties props = items.GetProperties(m_row);
    PutStyle(props, ReadStyle(m_dia, StyleOf(m_filledRow)));
    items.SetProperties(m_row, props);
    *m_common = ReadStyle(m_all, m_filledCommon);
    ApplySound();
    if (Touched({m_fotoOrigRB, m_fotoPrivRB, m_fotoEd}))
        items.SetFotoFile(m_row, StdStr(m_fotoOrigRB->isChecked() ? m_fotoFileLbl->text() : m_fotoEd->text()));
}

void tPropEditForm::Replace(tTxBase *tx)
{
    // The new object is in the row before the old one goes, so no listener ever sees a freed object.
    tTxBase *old = m_tx;
    m_list->Items().PutTx(m_row, tx);
    m_tx = tx;
    // The old object is freed only after the row and m_tx refer to the new one.
    FreeItem(old);
}

void tPropEditForm::ApplyType()
{
    // Keeping the same type renames the object in place; choosing another type builds a new object
    // and hands it to Replace. The verse button is enabled only when the row already holds a
    // verse, so it needs no branch.
    if (m_typSepRB->isChecked()) {
        if (dynamic_cast<tTxSeparator *>(m_tx))
            m_tx->Name = StdStr(m_sepEd->text());
        else
            Replace(new tTxSeparator(StdStr(m_sepEd->text())));
    } else if (m_typTxtRB->isChecked()) {
        if (dynamic_cast<tText *>(m_tx))
            m_tx->Name = StdStr(m_txtEd->text());
        else
            Replace(new tText(StdStr(m_txtEd->text())));
    } else if (m_typPicRB->isChecked()) {
        if (dynamic_cast<tKep *>(m_tx))
            m_tx->Name = StdStr(m_picEd->text());
        else
            Replace(new tKep(StdStr(m_picEd->text())));
    } else if (m_typLitRB->isChecked()) {
        if (dynamic_cast<tLiteral *>(m_tx)) {
            m_tx->Name = StdStr(m_litEd->text());
        } else {
            auto *text = new tLiteral;
            text->Name = StdStr(m_litEd->text());
            // The verse's lines are carried over only when the operator agreed in TypRBClick.
            if (const auto *verse = dynamic_cast<tVersszak *>(m_tx); verse && m_linesToText)
                text->Lines = verse->Lines;
            Replace(text);
        }
    }
}

void tPropEditForm::ApplySound()
{
    const bool typeTouched = Touched({m_typDiaRB, m_typLitRB, m_typTxtRB, m_typPicRB, m_typSepRB});
    // Nothing is written without sound columns, or when neither the type controls nor the sound
    // controls were touched.
    if (!m_soundColumns || !(typeTouched || Touched({m_sndOrigRB, m_sndPrivRB, m_sndEd, m_soundCk, m_soundFwCk})))
        return;
    tDiaLstLogic &logic = m_list->Logic();
    // A separator row has its sound file, mode and forward flag cleared.
    if (m_typSepRB->isChecked()) {
        logic.SetSoundFile(m_row, "");
        logic.SetSoundMode(m_row, tSoundMode::None);
        logic.SetSoundForward(m_row, false);
        return;
    }
    const std::string file = StdStr(m_sndOrigRB->isChecked() ? m_sndFileLbl->text() : m_sndEd->text());
    logic.SetSoundFile(m_row, file);
    // With a file, the mode follows the play box, and forward needs both boxes checked.
    if (!file.empty()) {
        logic.SetSoundMode(m_row, m_soundCk->isChecked() ? tSoundMode::Play : tSoundMode::Off);
        logic.SetSoundForward(m_row, m_soundCk->isChecked() && m_soundFwCk->isChecked());
    } else {
        // Without a file, the mode is None when the verse has no original sound either, and Off
        // otherwise.
        logic.SetSoundMode(m_row, m_sndFileLbl->text().isEmpty() ? tSoundMode::None : tSoundMode::Off);
        logic.SetSoundForward(m_row, false);
    }
}

bool tPropEditForm::AskMissing(int page, QLineEdit *edit, const std::string &text)
{
    m_pgFrm->setCurrentIndex(page);
    edit->setFocus();
    // The second button is the default, so Enter cancels. Only OK lets the caller go on.
    return VerifyBox(text, MsgButtons::OkCancel | MsgButtons::DefButton2) == MsgResult::Ok;
}

void tPropEditForm::OkBtnClick()
{
    // A missing private sound file asks the operator: Cancel keeps the dialog open, while OK goes
    // on with playback switched off.
    if (m_soundCk->isEnabled() && m_soundCk->isChecked() && m_sndPrivRB->isChecked() &&
        !FileExists(StdStr(m_sndEd->text()))) {
        if (!AskMissing(SndPg, m_sndEd, "Érvénytelen hangfájl! Ha nem ad meg hangfájlt, nincs mit lejátszani."))
            return;
        m_soundCk->setChecked(false);
    }
    // A missing text or picture file also asks; on OK the path is accepted as typed.
    if (m_typTxtRB->isChecked() && !FileExists(StdStr(m_txtEd->text())) &&
        !AskMissing(TypPg, m_txtEd, "A szöveg-fájl nem található!"))
        return;
    if (m_typPicRB->isChecked() && !FileExists(StdStr(m_picEd->text())) &&
        !AskMissing(TypPg, m_picEd, "A kép-fájl nem található!"))
        return;
    accept();
}

// ---- handlers ---------------------------------------------------------------------------------------------

void tPropEditForm::TypRBClick(QRadioButton *button)
{
    auto *verse = dynamic_cast<tVersszak *>(m_tx);
    // The question is asked only when switching a verse to typed text, and only once per run.
    // Declining still switches the type, but ApplyType then builds the text without the verse's
    // lines.
    if (button == m_typLitRB && verse && !m_linesToText &&
        QuestionBox("Alakítsuk az aktuális diát szöveggé?", MsgButtons::YesNo) == MsgResult::Yes) {
        m_linesToText = true;
        const tKotet *store = verse->Store();
        // The name of the new text is prefilled from the store's short name and the verse's title.
        m_litEd->setText(QStr((store ? store->ShortName : std::string()) + ": " + verse->Title()));
    }
    UpdateTypeControls();
}

void tPropEditForm::UpdateTypeControls()
{
    m_litEd->setEnabled(m_typLitRB->isChecked());
    m_txtEd->setEnabled(m_typTxtRB->isChecked());
    m_txtBtn->setEnabled(m_typTxtRB->isChecked());
    m_picEd->setEnabled(m_typPicRB->isChecked());
    m_picBtn->setEnabled(m_typPicRB->isChecked());
    m_sepEd->setEnabled(m_typSepRB->isChecked());
    if (!m_soundColumns)
        return;
    // A separator disables the sound controls, and the play buttons also need a player.
    const bool sound = !m_typSepRB->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_sndPrivRB, m_sndEd, m_sndBtn, m_soundCk, m_soundFwCk,
                                                       m_playPrivBtn, m_playOrigBtn})
        w->setEnabled(sound && (m_sound || (w != m_playOrigBtn && w != m_playPrivBtn)));
    // The original radio button also requires the verse type and a verse sound file.
    m_sndOrigRB->setEnabled(sound && m_typDiaRB->isChecked() && !m_sndFileLbl->text().isEmpty());
}

void tPropEditForm::SndEdChange()
{
    if (m_filling)
        return;
    // Clearing the path falls back to the original sound when the row had a sound mode and the
    // original can be chosen; otherwise it switches playback off.
    if (m_sndEd->text().isEmpty()) {
        if (m_soundMode != tSoundMode::None && m_sndOrigRB->isEnabled())
            m_sndOrigRB->setChecked(true);
        else
            m_soundCk->setChecked(false);
        return;
    }
    // Typing a path switches playback on only for a row that had no sound mode before, then
    // selects the private sound.
    if (m_soundMode == tSoundMode::None)
        m_soundCk->setChecked(true);
    m_sndPrivRB->setChecked(true);
}

void tPropEditForm::FotoEdChange()
{
    if (m_filling)
        return;
    // An empty path falls back to the original photo when that choice is enabled.
    if (m_fotoEd->text().isEmpty() && m_fotoOrigRB->isEnabled())
        m_fotoOrigRB->setChecked(true);
    else
        m_fotoPrivRB->setChecked(true);
}

namespace {

// An open dialog for one existing file, starting on edit's file; the chosen file goes into edit.
void ChooseFile(QLineEdit *edit, const char *title, const char *filter, const char *ext)
{
    tFileDialogSpec spec;
    spec.Title = title;
    spec.Filter = filter;
    spec.DefaultExt = ext;
    spec.FileName = StdStr(edit->text());
    // A dialog closed without a choice leaves the field unchanged.
    const std::vector<std::string> files = UiServices().OpenFileDialog(spec, false);
    if (files.empty())
        return;
    edit->setText(QStr(files.front()));
    edit->setFocus();
}

} // namespace

void tPropEditForm::TxtBtnClick()
{
    ChooseFile(m_txtEd, "Szöveg-fájl megnyitása", "Szövegfájlok (*.txt)|*.txt|Minden fájl (*.*)|*.*", "txt");
}
void tPropEditForm::PicBtnClick() { ChooseFile(m_picEd, "Kép-fájl megnyitása", PictureFilter, ""); }
void tPropEditForm::FotoBtnClick() { ChooseFile(m_fotoEd, "Kép-fájl megnyitása", PictureFilter, ""); }
void tPropEditForm::SndBtnClick() { ChooseFile(m_sndEd, "Hang-fájl megnyitása", SoundFilter, ""); }

void tPropEditForm::SetSwatch(QPushButton *swatch, int32_t colour)
{
    // The colour is kept in the "colour" property, which StateOf, ReadStyle and ColorBtnClick read
    // back.
    swatch->setProperty("colour", colour);
    swatch->setStyleSheet(QString("background: %1; border: 1px solid gray;").arg(ColorOf(colour).name()));
}

int32_t tPropEditForm::ProfileColour(int which) const
{
    const tProfil &p = m_globals.Profil();
    // The order matches tColour: background, text, highlight, off.
    const int32_t colours[4] = {p.BkColor, p.TxtColor, p.HiColor, p.BlankColor};
    return colours[which];
}

void tPropEditForm::ColorBtnClick(QPushButton *swatch)
{
    QColorDialog dialog(ColorOf(swatch->property("colour").toInt()), this);
    dialog.setObjectName("ColorDlg");
    dialog.setWindowTitle(QStr("Szín választása"));
    // A cancelled colour dialog changes nothing.
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const QColor c = dialog.currentColor();
    // The colour is packed with red in the low byte, then green, then blue; for example, pure blue
    // gives 0xFF0000. The box of whichever slot owns the swatch is checked.
    SetSwatch(swatch, c.red() | (c.green() << 8) | (c.blue() << 16));
    for (const tStyleControls *page : {&m_dia, &m_all})
        for (int k = 0; k < 4; ++k)
            if (page->ColorBtn[k] == swatch)
                page->ColorCk[k]->setChecked(true);
}

// ---- the sound test ---------------------------------------------------------------------------------------

void tPropEditForm::ReleasePlayButtons()
{
    m_playOrigBtn->setChecked(false);
    m_playPrivBtn->setChecked(false);
}

void tPropEditForm::PlayBtnClick(QPushButton *button, bool pressed)
{
    // Without a loan (no player, or the dialog not shown), the click does nothing.
    if (!m_loan)
        return;
    // Releasing the button stops only the dialog's own test.
    if (!pressed) {
        m_loan->Stop();
        return;
    }
    tDiaSound &sound = m_loan->Sound();
    // A playback the main program started is interrupted only with the operator's consent;
    // declining releases the button again.
    if (m_loan->WasPlaying && !m_loan->Testing && sound.Playing()) {
        if (QuestionBox("A főprogram éppen lejátszik. Megszakítsuk?", MsgButtons::YesNo | MsgButtons::DefButton2) !=
            MsgResult::Yes) {
            button->setChecked(false);
            return;
        }
        sound.Stop();
    }
    (button == m_playOrigBtn ? m_playPrivBtn : m_playOrigBtn)->setChecked(false);
    // The original button plays the verse's file shown in the label, and the private button plays
    // the typed path.
    m_loan->Play(StdStr(button == m_playOrigBtn ? m_sndFileLbl->text() : m_sndEd->text()));
}

void tPropEditForm::PlayerEnded() { ReleasePlayButtons(); }

void tPropEditForm::PlayerFailed()
{
    ReleasePlayButtons();
    if (m_loan)
        ErrorBox(m_loan->Sound().ErrorText());
}

// ---- the preview ------------------------------------------------------------------------------------------

tCommonProperties tPropEditForm::PreviewProperties() const
{
    // The row's checked values, else the song order's, else the profile's; a grey box defers to the next layer.
    const tCommonProperties profile = ProfileDisplayProperties(m_globals.Profil());
    const tCommonProperties common = ReadStyle(m_all, m_filledCommon);
    tTxListItemProperties row;
    // The row is built through PutStyle, so ResolveDisplayProperties sees the row's fields as
    // edited, with untouched ones as filled.
    PutStyle(row, ReadStyle(m_dia, StyleOf(m_filledRow)));
    return ResolveDisplayProperties(profile, common, &row);
}

QImage tPropEditForm::PreviewImage()
{
    const tProjectionSettings settings = ProjectionSettingsOf(m_globals);
    // The size comes from the projection's size callback when one is set, and is 1024×768
    // otherwise.
    QSize size = ProjectionSize ? ProjectionSize() : QSize(1024, 768);
    // An odd rotation swaps width and height.
    if (settings.Geometry.Rotation % 2 == 1)
        size.transpose();
    // The margins are subtracted, and nothing left gives a null image, which the preview box
    // paints as plain background.
    size -= QSize(settings.Geometry.Left + settings.Geometry.Right, settings.Geometry.Top + settings.Geometry.Bottom);
    if (size.isEmpty())
        return {};
    const tCommonProperties props = PreviewProperties();
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(ColorOf(props.BkColor));
    // A picture is drawn fit into the canvas using the projection's stretch mode, and a missing
    // file leaves the background alone.
    if (m_typPicRB->isChecked()) {
        if (const QImage *picture = m_previewFiles.Picture(StdStr(m_picEd->text())))
            DrawPicture(canvas, *picture, static_cast<int32_t>(tDrawMode::Fit), settings.StretchMode);
        return canvas;
    }
    const tLiteralBase *text = nullptr;
    tLiteral typed;
    if (m_typTxtRB->isChecked()) {
        // The file goes through m_previewFiles, so repaints do not read it again while its stamp
        // stays the same.
        text = m_previewFiles.Text(StdStr(m_txtEd->text()), m_globals.Profil().NoTxtTitle);
    } else if (m_typLitRB->isChecked() || m_typDiaRB->isChecked()) {
        const auto *own = dynamic_cast<const tLiteralBase *>(m_tx);
        // Choosing typed text for a row that is not yet a literal previews a temporary literal
        // under the edited name. That literal carries the row's lines only when the operator
        // agreed to convert them.
        if (m_typLitRB->isChecked() && !dynamic_cast<const tLiteral *>(m_tx)) {
            typed.Name = StdStr(m_litEd->text());
            if (own && m_linesToText)
                typed.Lines = own->Lines;
            own = &typed;
        }
        text = own;
    }
    if (text) {
        // The painter gets the settings computed for this preview.
        tLayoutTextPainter painter([settings] { return settings; });
        painter.Draw(canvas, *text, props, {}, false);
    }
    return canvas;
}
