/*
 * Runs the slide chooser dialog: a store browser above rows of create buttons, OK, Cancel and, in
 * single mode, Delete. Execute prepares a run (sets the mode, frees the previous result, shows the
 * caller's item in the browser) and runs the dialog modally. OK turns the browser's selected
 * verses into result rows, while each create button fills the result itself and closes the dialog
 * with its own result code. The result list owns its objects until the caller takes them with
 * TakeResult; FreeResult frees what is left at the next Execute or in the destructor. The show and
 * hide handlers load and store the window's place and maximised state in the global window places.
 */
#include "app/uAddOne.h"

#include "app/uSelGotoTarget.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uLmrLst.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Pairs of caption and pattern separated by "|" for the file dialog spec; the first pair offers
// every listed picture type at once.
constexpr const char *PictureFilter =
    "Minden kép (*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpeg;*.jpg;*.jpe;*.jfif;*.tif;*.tiff;*.gif)"
    "|*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpeg;*.jpg;*.jpe;*.jfif;*.tif;*.tiff;*.gif"
    "|Bitképek (*.bmp)|*.bmp|Pixmapek (*.xpm)|*.xpm|PNG (*.png)|*.png"
    "|Hordozható pixmapek (*.pbm;*.pgm;*.ppm)|*.pbm;*.pgm;*.ppm|Ikonok (*.ico)|*.ico"
    "|Mac OS X ikonok (*.icns)|*.icns|Kurzorok (*.cur)|*.cur|JPEG (*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe;*.jfif"
    "|TIFF (*.tif;*.tiff)|*.tif;*.tiff|GIF (*.gif)|*.gif|Minden fájl (*.*)|*.*";
constexpr const char *TextFilter = "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*";

// No button becomes default on focus, so Enter reaches OK, the only button set as default.
QPushButton *Button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QStr(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

tAddOneForm::tAddOneForm(tGlobals &globals, std::function<const std::vector<tVersszak *> *()> hits, QWidget *parent)
    : QDialog(parent)
    , m_globals(globals)
{
    setObjectName("AddOneForm");
    setWindowTitle(QStr("Dia kiválasztása"));
    auto *lstPanel = new QWidget(this);
    lstPanel->setObjectName("LstPanel");
    m_lmrLst = new tLmrLst(globals.KotetList(), LmrLstSettingsFrom(globals), std::move(hits), lstPanel);
    m_lmrLst->setObjectName("LmrLst");
    auto *lstLayout = new QVBoxLayout(lstPanel);
    lstLayout->setContentsMargins(0, 0, 0, 0);
    lstLayout->addWidget(m_lmrLst);
    tDiaLstLogic &logic = m_lmrLst->Logic();
    logic.SetTitleFormat(tTitleFormat::tfIndentLongTitle);
    const tProfil &profil = globals.Profil();
    // An empty list-font name in the profile falls back to the program's default font.
    logic.SetFont(QFont(QStr(profil.ListName.empty() ? globals.DefaultFont() : profil.ListName), profil.ListSize));
    logic.SetSearchEnabled(profil.LstSearch);
    // A double click closes the dialog as OK does, so the selected verses become result rows.
    m_lmrLst->OnDblClick = [this] { accept(); };

    m_addPicBtn = Button(this, "AddPicBtn", "+ &Képfájl");
    m_addTxtBtn = Button(this, "AddTxtBtn", "+ &Textfájl");
    m_addStrBtn = Button(this, "AddStrBtn", "+ S&zöveg");
    m_separBtn = Button(this, "SeparBtn", "+ &Elválasztó");
    m_gotoBtn = Button(this, "GotoBtn", "+ &Ugrás");
    auto *fixBtn = Button(this, "FixBtn", "&OK");
    fixBtn->setDefault(true);
    auto *cancelBtn = Button(this, "CancelBtn", "Még&sem");
    m_delBtn = Button(this, "DelBtn", "Tö&röl");
    connect(m_addPicBtn, &QPushButton::clicked, this, &tAddOneForm::AddPicBtnClick);
    connect(m_addTxtBtn, &QPushButton::clicked, this, &tAddOneForm::AddTxtBtnClick);
    connect(m_addStrBtn, &QPushButton::clicked, this, &tAddOneForm::AddStrBtnClick);
    connect(m_separBtn, &QPushButton::clicked, this, &tAddOneForm::SeparBtnClick);
    connect(m_gotoBtn, &QPushButton::clicked, this, &tAddOneForm::GotoBtnClick);
    connect(fixBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Delete ends the run with the Deleted code, which Execute turns into -1; SetSingle shows this
    // button only in single mode.
    connect(m_delBtn, &QPushButton::clicked, this, [this] { done(Deleted); });

    auto *create = new QHBoxLayout;
    create->addWidget(m_addPicBtn);
    create->addWidget(m_addTxtBtn);
    create->addWidget(m_addStrBtn);
    auto *structure = new QHBoxLayout;
    structure->addWidget(m_separBtn);
    structure->addWidget(m_gotoBtn);
    structure->addStretch();
    auto *close = new QHBoxLayout;
    close->addWidget(m_delBtn);
    close->addStretch();
    close->addWidget(fixBtn);
    close->addWidget(cancelBtn);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lstPanel, 1);
    outer->addLayout(create);
    outer->addLayout(structure);
    outer->addLayout(close);
    // The buttons decide how small the dialog may get.
    setMinimumSize(outer->minimumSize().width(), outer->minimumSize().height() + 80);
    resize(420, 480);
}

tAddOneForm::~tAddOneForm() { FreeResult(); }

int tAddOneForm::Execute(const tTxList *source, tTxBase *item, bool single)
{
    m_source = source;
    SetSingle(single);
    // The previous run's objects are freed before m_item changes, so the previous caller item is
    // still the one left unfreed.
    FreeResult();
    m_item = item;
    m_addStrBtn->setEnabled(static_cast<bool>(EditVerse)); // free texts need the verse editor
    ShowItem();
    const int result = RunDialog(*this);
    // The create buttons' codes fall through to default: their handlers have already filled the
    // result, so their count is returned just as after OK.
    switch (result) {
    case QDialog::Rejected:
        return 0;
    case Deleted:
        return -1;
    case QDialog::Accepted:
        AddSelectedVerses();
        break;
    default:
        break;
    }
    return m_result.GetCount();
}

// Each object goes to the caller with its row properties; clearing the list afterwards keeps
// FreeResult from freeing them later.
std::vector<tTxListItem> tAddOneForm::TakeResult()
{
    std::vector<tTxListItem> rows;
    for (int i = 0; i < m_result.GetCount(); ++i)
        rows.push_back({m_result.GetTx(i), m_result.GetProperties(i)});
    m_result.Clear();
    return rows;
}

void tAddOneForm::FreeResult()
{
    for (int i = 0; i < m_result.GetCount(); ++i)
        if (m_result.GetTx(i) != m_item) // the caller's own item, edited in place, stays the caller's
            FreeItem(m_result.GetTx(i));
    m_result.Clear();
}

// Single mode allows one selected row and shows Delete; the separator and jump buttons appear only
// in multi mode.
void tAddOneForm::SetSingle(bool single)
{
    m_single = single;
    m_lmrLst->Logic().SetMultiSelect(!single);
    m_delBtn->setVisible(single);
    m_separBtn->setVisible(!single);
    m_gotoBtn->setVisible(!single);
}

// Only a verse item is shown: its store is opened in the browser, and its row is selected only
// when the row found really holds that verse.
void tAddOneForm::ShowItem()
{
    auto *verse = dynamic_cast<tVersszak *>(m_item);
    if (!verse)
        return;
    m_lmrLst->SelectStore(m_lmrLst->IndexOfStore(verse->Store()));
    tDiaLstLogic &logic = m_lmrLst->Logic();
    const int row = logic.Items().IndexOfTx(verse);
    if (logic.Items().GetTx(row) == verse)
        logic.SelectSingle(row);
}

// With nothing selected, the current row counts as the selection; selected rows that are not
// verses are skipped.
void tAddOneForm::AddSelectedVerses()
{
    tDiaLstLogic &logic = m_lmrLst->Logic();
    if (logic.SelCount() == 0 && logic.ItemIndex() >= 0)
        logic.SetSelected(logic.ItemIndex(), true);
    for (int i = 0; i < logic.Count(); ++i) {
        auto *verse = dynamic_cast<tVersszak *>(logic.Items().GetTx(i));
        if (!verse || !logic.IsSelected(i))
            continue;
        const int row = m_result.Add(verse);
        const std::string sound = verse->GetSoundFile();
        m_result.SetSoundFile(row, sound);
        m_result.SetForwardMSec(row, verse->ForwardMSec);
        // A verse with a sound file starts out playing it; a verse without one gets no sound.
        m_result.SetSoundMode(row, sound.empty() ? tSoundMode::None : tSoundMode::Play);
        m_result.SetFotoFile(row, verse->GetFotoFile());
    }
}

void tAddOneForm::AddFiles(bool picture)
{
    tFileDialogSpec spec;
    spec.Title = picture ? "Képfájl megnyitása" : "Szövegfájl megnyitása";
    spec.Filter = picture ? PictureFilter : TextFilter;
    spec.DefaultExt = picture ? "" : "txt";
    // The file dialog starts at the current item's file only when that item is of the kind being
    // added, e.g. a picture item when adding pictures.
    auto *current = dynamic_cast<tTxFileBase *>(m_item);
    if (current && (picture ? dynamic_cast<tKep *>(current) != nullptr : dynamic_cast<tText *>(current) != nullptr))
        spec.FileName = current->Name;
    // Several files can be chosen only outside single mode; a cancelled file dialog leaves the
    // chooser open and the result unchanged.
    const std::vector<std::string> files = UiServices().OpenFileDialog(spec, !m_single);
    if (files.empty())
        return;
    for (const std::string &file : files)
        m_result.Add(picture ? static_cast<tTxBase *>(new tKep(file)) : new tText(file));
    // Each chosen file becomes its own row, in the dialog's order, and the chooser closes at once
    // with that kind's result code.
    done(picture ? PicAdded : TxtAdded);
}

void tAddOneForm::AddPicBtnClick() { AddFiles(true); }
void tAddOneForm::AddTxtBtnClick() { AddFiles(false); }

void tAddOneForm::AddStrBtnClick()
{
    auto *own = dynamic_cast<tLiteral *>(m_item);
    // The caller's free text is edited in place; otherwise fresh holds a new one, which is
    // destroyed when the edit is not confirmed.
    std::unique_ptr<tLiteral> fresh(own ? nullptr : new tLiteral);
    tLiteral &text = own ? *own : *fresh;
    if (!EditVerse || !EditVerse(text, m_globals.Profil().FontName))
        return; // a new text that was not confirmed goes with fresh
    m_item = &text;
    // Only a new text is released into the result; the caller's own text is added as it is and,
    // being m_item, FreeResult leaves it alone.
    m_result.Add(fresh ? fresh.release() : own);
    done(StrAdded);
}

void tAddOneForm::SeparBtnClick()
{
    QInputDialog box(this);
    box.setObjectName("InputBox");
    box.setWindowTitle(QStr("Elválasztó"));
    box.setLabelText(QStr("Szöveg:"));
    box.setTextValue(QString());
    // Cancelling leaves the chooser open; an empty text that is confirmed still adds a separator.
    if (RunDialog(box) != QDialog::Accepted)
        return;
    m_result.Add(new tTxSeparator(StdStr(box.textValue())));
    done(SeparAdded);
}

void tAddOneForm::GotoBtnClick()
{
    // Without a source list there are no separators to offer as targets, so the button does
    // nothing.
    if (!m_source)
        return;
    int32_t count = 0;
    // No existing jump is being edited, hence the null; an empty name means the target dialog was
    // cancelled, and count receives the repeat count.
    const std::string name = SelectGotoTarget(this, *m_source, nullptr, count);
    if (name.empty())
        return;
    auto *jump = new tTxGoto(name);
    jump->RepeatCount = count;
    m_result.Add(jump);
    done(GotoAdded);
}

void tAddOneForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program places the window; a spontaneous one from the window
    // system leaves it where it is.
    if (event->spontaneous())
        return;
    const tWindowPlaces &places = m_globals.Windows();
    const tRect start = tGlobals::FormStartRect(RectOf(geometry()), places.Add1Rect, minimumWidth(), minimumHeight());
    setGeometry(QRectOf(m_globals.FitRectToMonitor(start, -1)));
    // State 2 means maximised, the value hideEvent stores.
    if (places.Add1State == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    tDiaLstLogic &logic = m_lmrLst->Logic();
    // The first row is made current so that the list has a cursor when it receives the focus.
    if (logic.ItemIndex() < 0 && logic.Count() > 0)
        logic.SetItemIndex(0);
    m_lmrLst->SetFocus();
}

void tAddOneForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    const bool maximised = windowState() & Qt::WindowMaximized;
    m_globals.Windows().Add1State = maximised ? 2 : 0;
    // While the window is maximised, its normal geometry is stored, so the next show brings back
    // the size it had before maximising.
    m_globals.Windows().Add1Rect = RectOf(maximised ? normalGeometry() : geometry());
}
