/*
 * Builds the song-order editor dialog: the store list and the song-order list, each in a framed
 * panel, a centred column of move buttons, a grid of insert buttons above the order, and the
 * closing buttons. Every button goes through Run, which calls one tAddLogic member, then redraws
 * the order list and refreshes the Modify and Properties buttons. tAddLogic asks its questions
 * back through the tAddHost overrides, which open the sub-dialogs. Showing the dialog restores its
 * remembered rectangle and the profile's list font and options; hiding it stores the rectangle and
 * maximised state in the globals' window places.
 */
#include "app/uAdd.h"

#include "app/uHowToSaveForm.h"
#include "app/uSelGotoTarget.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "display/uMonitors.h"
#include "editors/uPropEdit.h"
#include "platform/gui/uInputQuery.h"
#include "platform/uUiServices.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Reparents list into a raised panel with a 2-pixel margin, so the panel owns it; ListEntered
// later switches the shadow to sunken for the list that took the focus.
QFrame *ListPanel(QWidget *parent, const char *name, QWidget *list)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    list->setParent(panel);
    v->addWidget(list);
    return panel;
}

} // namespace

// Every control is built here, so the accessors and Logic are usable as soon as the constructor
// returns; hits goes on to the store list.
tAddForm::tAddForm(tGlobals &globals, tDiaSound *sound, QWidget *owner, tLmrLstLogic::tHitsSource hits)
    : QDialog(owner)
    , m_globals(globals)
    , m_sound(sound)
{
    FormCreate(std::move(hits));
}

tAddForm::~tAddForm() = default;

void tAddForm::FormCreate(tLmrLstLogic::tHitsSource hits)
{
    setObjectName("AddForm");
    setWindowTitle(QStr("Énekrend módosítása"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // The store list's tDiaLstLogic becomes the store side of tAddLogic, and the order list's
    // logic its order side; both allow selecting several rows.
    m_lmrLst = new tLmrLst(m_globals.KotetList(), LmrLstSettingsFrom(m_globals), std::move(hits), this);
    m_lmrLst->setObjectName("LmrLst");
    tDiaLstLogic &store = m_lmrLst->Logic();
    store.SetMultiSelect(true);
    store.SetDoubleSlides(false);
    store.SetTitleFormat(tTitleFormat::tfIndentLongTitle);
    m_diaLst = new tDiaLst(this);
    m_diaLst->setObjectName("DiaLst");
    tDiaLstLogic &order = m_diaLst->Logic();
    order.SetMultiSelect(true);
    order.SetEditMode(true);
    order.SetShowSkip(true);
    // The logic keeps references to both list logics and to this dialog as its host. The
    // auto-forward setting is read through the lambda on every call, so a profile changed after
    // construction still takes effect.
    m_logic = std::make_unique<tAddLogic>(store, order, static_cast<tAddHost &>(*this), m_globals.KotetList(),
                                          [this] { return m_globals.Profil().AutoSndFwd; });

    m_selPanel = ListPanel(this, "SelPanel", m_lmrLst);
    m_showPanel = ListPanel(this, "ShowPanel", m_diaLst);
    // A double-click on the store list adds its selected verses, just like the > button.
    m_lmrLst->OnDblClick = [this] { AddBtnClick(); };
    m_lmrLst->OnEnter = [this] { ListEntered(m_selPanel); };
    m_diaLst->OnEnter = [this] { ListEntered(m_showPanel); };
    m_diaLst->OnClick = [this] { UpdateButtons(); };
    // handled becomes true only when the row had no sound yet and the property editor was
    // confirmed; in every other case the list goes on with its own handling of the click.
    order.OnSoundClick = [this](int row, bool &handled) {
        handled = m_logic->SoundIconClick(row);
        UpdateButtons();
    };
    // Queued, so the modify dialog opens only after the double-click event has finished inside the
    // list.
    m_diaLst->OnDblClick = [this] {
        QMetaObject::invokeMethod(this, [this] { ModStrBtnClick(); }, Qt::QueuedConnection);
    };
    // Keys move the current row and its selection; the buttons follow once the key has been handled.
    m_diaLst->OnChainKeyDown = [this](int, Qt::KeyboardModifiers) {
        // Returning false lets the list process the key itself; the queued call then reads the
        // current row and selection that the key left behind.
        QMetaObject::invokeMethod(this, [this] { UpdateButtons(); }, Qt::QueuedConnection);
        return false;
    };

    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    // Each tuple holds the object name, caption, tooltip and handler that Button wires up.
    for (auto [name, caption, hint, handler] :
         {std::tuple{"AddBtn", ">", "Hozzáad", &tAddForm::AddBtnClick},
          std::tuple{"SubBtn", "<", "Elvesz", &tAddForm::SubBtnClick},
          std::tuple{"AllBtn", "=>", "Minden versszakot betesz", &tAddForm::AllBtnClick},
          std::tuple{"NoneBtn", "<=", "Minden versszakot elvesz", &tAddForm::NoneBtnClick},
          std::tuple{"ClrBtn", "<<", "Mindent elvesz", &tAddForm::ClrBtnClick},
          std::tuple{"UpBtn", "^", "Feljebb", &tAddForm::UpBtnClick},
          std::tuple{"DnBtn", "v", "Lejjebb", &tAddForm::DnBtnClick}})
        middle->addWidget(Button(name, caption, hint, handler));
    middle->addStretch(1);

    // Two rows of three, so that the song order's column needs no more room than the store list's.
    auto *inserts = new QGridLayout;
    int n = 0;
    for (auto [name, caption, handler] :
         {std::tuple{"AddPicBtn", "+&Képfájl", &tAddForm::AddPicBtnClick},
          std::tuple{"AddTxtBtn", "+&Textfájl", &tAddForm::AddTxtBtnClick},
          std::tuple{"AddStrBtn", "+S&zöveg", &tAddForm::AddStrBtnClick},
          std::tuple{"SeparBtn", "+ &Elválasztó", &tAddForm::SeparBtnClick},
          std::tuple{"GotoBtn", "+ U&grás", &tAddForm::GotoBtnClick},
          std::tuple{"ModStrBtn", "&Módosít", &tAddForm::ModStrBtnClick}}) {
        QPushButton *button = Button(name, caption, nullptr, handler);
        // Row n / 3, column n % 3: for example the fourth button (n = 3) lands in row 1, column 0.
        inserts->addWidget(button, n / 3, n % 3);
        ++n;
    }
    // Found by the object name that Button set just above; UpdateButtons relies on this pointer.
    m_modStrBtn = findChild<QPushButton *>("ModStrBtn");

    auto *bottom = new QHBoxLayout;
    m_propEdBtn = Button("PropEdBtn", "T&ulajdonságok", nullptr, &tAddForm::PropEdBtnClick);
    bottom->addWidget(m_propEdBtn);
    bottom->addStretch(1);
    QPushButton *ok = Button("OkBtn", "&OK", nullptr, &tAddForm::OkBtnClick);
    ok->setDefault(true);
    bottom->addWidget(ok);
    // Cancel goes through reject, so it asks before dropping changes. It is not auto-default, so
    // Enter stays with OK.
    auto *cancel = new QPushButton(QStr("Még&sem"), this);
    cancel->setObjectName("CancelBtn");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &tAddForm::reject);
    bottom->addWidget(cancel);

    // The two lists share the width beside the centred button column; the insert buttons stand above the song
    // order, the closing buttons below both lists.
    auto *grid = new QGridLayout(this);
    grid->addLayout(inserts, 0, 2);
    grid->addWidget(m_selPanel, 0, 0, 2, 1);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_showPanel, 1, 2);
    grid->addLayout(bottom, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    // Equal least widths keep the two lists equally wide at every size of the dialog.
    const int listWidth = std::max(inserts->sizeHint().width(), m_lmrLst->minimumSizeHint().width());
    grid->setColumnMinimumWidth(0, listWidth);
    grid->setColumnMinimumWidth(2, listWidth);
    // The height floor is a fixed 320 pixels, while the width floor comes from the layout.
    setMinimumSize(grid->minimumSize().width(), 320);
    resize(FirstSize(grid->minimumSize()));

    // Ctrl+Right adds and Ctrl+Left removes, mirroring the > and < buttons.
    for (auto [keys, handler] : {std::pair{Qt::CTRL | Qt::Key_Right, &tAddForm::AddBtnClick},
                                 std::pair{Qt::CTRL | Qt::Key_Left, &tAddForm::SubBtnClick}}) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
}

QPushButton *tAddForm::Button(const char *name, const char *caption, const char *hint,
                              void (tAddForm::*handler)())
{
    auto *button = new QPushButton(QStr(caption), this);
    button->setObjectName(name);
    // No button becomes default by taking the focus, so Enter keeps triggering OK, the only
    // default button.
    button->setAutoDefault(false);
    if (hint)
        button->setToolTip(QStr(hint));
    connect(button, &QPushButton::clicked, this, handler);
    return button;
}

QSize tAddForm::FirstSize(QSize least) const
{
    // Most of the control monitor, so that titles fit and the store chooser above the store list shows.
    const QSize monitor = MonitorSize(m_globals.GetScrCtrl());
    // Example: on a 1920×1080 monitor with a least size of 600×400, width = clamp(1536, 600, 1100)
    // = 1100 and height = clamp(810, 400, 760) = 760. The std::max keeps the upper bound from
    // falling below the least size, as std::clamp requires.
    const int width = std::clamp(monitor.width() * 4 / 5, least.width(), std::max(least.width(), 1100));
    const int height = std::clamp(monitor.height() * 3 / 4, least.height(), std::max(least.height(), 760));
    return {width, height};
}

void tAddForm::ListEntered(QFrame *panel)
{
    // Only the panel passed in is drawn sunken; the other one goes back to raised.
    m_selPanel->setFrameShadow(panel == m_selPanel ? QFrame::Sunken : QFrame::Raised);
    m_showPanel->setFrameShadow(panel == m_showPanel ? QFrame::Sunken : QFrame::Raised);
}

void tAddForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them means the place and options are applied only when the program shows
    // the dialog.
    if (!event->spontaneous())
        FormShow();
}

void tAddForm::hideEvent(QHideEvent *event)
{
    // The place is saved only on hides the program causes, before the base class handles the
    // event.
    if (!event->spontaneous())
        FormHide();
    QDialog::hideEvent(event);
}

void tAddForm::FormShow()
{
    const tWindowPlaces &places = m_globals.Windows();
    // The start rectangle comes from the current geometry, the remembered AddRect and the minimum
    // size, and is then fitted to a monitor.
    const tRect start = tGlobals::FormStartRect(RectOf(geometry()), places.AddRect, minimumWidth(), minimumHeight());
    setGeometry(QRectOf(m_globals.FitRectToMonitor(start, -1)));
    // AddState 2 is the maximised state that FormHide writes.
    if (places.AddState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);

    const tProfil &p = m_globals.Profil();
    // An empty ListName in the profile falls back to the globals' default font.
    const QFont font(QStr(p.ListName.empty() ? m_globals.DefaultFont() : p.ListName), p.ListSize);
    // Both lists get the same font and search setting; the store list is handled through its
    // tDiaLst base.
    for (tDiaLst *list : {static_cast<tDiaLst *>(m_lmrLst), m_diaLst}) {
        list->setFont(font);
        list->Logic().SetSearchEnabled(p.LstSearch);
    }
    m_lmrLst->Logic().SetTitleFormat(tTitleFormat::tfIndentLongTitle);
    tDiaLstLogic &order = m_diaLst->Logic();
    order.SetDoubleSlides(p.UseDblDia);
    order.SetSoundColumns(p.UseSound);

    m_lmrLst->SetFocus();
    // A store list with no current row starts on its first row.
    if (m_lmrLst->Logic().ItemIndex() < 0)
        m_lmrLst->Logic().SelectSingle(0);
    order.SetTopIndex(0);
    order.SelectSingle(m_currentRow);
    UpdateButtons();
}

void tAddForm::FormHide()
{
    tWindowPlaces &places = m_globals.Windows();
    const bool maximised = windowState() & Qt::WindowMaximized;
    places.AddState = maximised ? 2 : 0;
    // When maximised, the normal geometry is stored, so the next opening restores the unmaximised
    // size and then maximises again through AddState.
    places.AddRect = RectOf(maximised ? normalGeometry() : geometry());
}

void tAddForm::reject()
{
    // Cancel is the default answer; anything but OK keeps the dialog open with its changes.
    if (m_logic->Modified &&
        QuestionBox("Eldobhatjuk a módosításokat?", MsgButtons::OkCancel | MsgButtons::DefButton2) != MsgResult::Ok)
        return;
    QDialog::reject();
}

void tAddForm::OkBtnClick()
{
    // Clearing the flag before accept means a later reject of this dialog does not ask about
    // changes that were already accepted.
    m_logic->Modified = false;
    m_currentRow = m_diaLst->Logic().ItemIndex();
    accept();
}

void tAddForm::UpdateButtons()
{
    m_modStrBtn->setEnabled(m_logic->ModStrEnabled());
    m_propEdBtn->setEnabled(m_logic->PropEdEnabled());
}

// Calls handler on the logic object through the member pointer, then redraws the order list and
// updates the buttons' enabled state.
void tAddForm::Run(void (tAddLogic::*handler)())
{
    (m_logic.get()->*handler)();
    m_diaLst->update();
    UpdateButtons();
}

void tAddForm::AddBtnClick() { Run(&tAddLogic::AddSelected); }
void tAddForm::SubBtnClick() { Run(&tAddLogic::RemoveSelected); }
void tAddForm::AllBtnClick() { Run(&tAddLogic::AddAll); }
void tAddForm::NoneBtnClick() { Run(&tAddLogic::RemoveSongs); }
void tAddForm::ClrBtnClick() { Run(&tAddLogic::ClearAll); }
void tAddForm::UpBtnClick() { Run(&tAddLogic::MoveUp); }
void tAddForm::DnBtnClick() { Run(&tAddLogic::MoveDown); }
void tAddForm::AddPicBtnClick() { Run(&tAddLogic::AddPictures); }
void tAddForm::AddTxtBtnClick() { Run(&tAddLogic::AddTextFiles); }
void tAddForm::AddStrBtnClick() { Run(&tAddLogic::AddFreeText); }
void tAddForm::SeparBtnClick() { Run(&tAddLogic::AddSeparator); }
void tAddForm::GotoBtnClick() { Run(&tAddLogic::AddGoto); }
void tAddForm::ModStrBtnClick() { Run(&tAddLogic::ModifyCurrent); }
void tAddForm::PropEdBtnClick() { Run(&tAddLogic::EditProperties); }

// ---- the sub-dialogs

bool tAddForm::EditText(tLiteralBase &item, std::string &songTitle)
{
    // Without an EditVerse function this returns false, so adding a free text inserts nothing and
    // modifying a text row or verse row changes nothing.
    return EditVerse && EditVerse(item, songTitle);
}

tSaveMode tAddForm::AskHowToSave(const tVersszak &verse) { return ::AskHowToSave(this, verse); }

bool tAddForm::AskSeparatorText(std::string &text) { return InputQuery(this, "Elválasztó", "Szöveg:", text); }

std::string tAddForm::AskGotoTarget(const tTxList &rows, const tTxGoto *jump, int32_t &count)
{
    return SelectGotoTarget(this, rows, jump, count);
}

std::vector<std::string> tAddForm::AskPictureFiles()
{
    // The pattern list is used twice: once inside the description of the first filter entry and
    // once as its pattern. Entries alternate description|pattern.
    const std::string kinds = "*.bmp;*.xpm;*.png;*.pbm;*.pgm;*.ppm;*.ico;*.icns;*.cur;*.jpg;*.jpeg;*.jpe;*.jfif";
    tFileDialogSpec spec;
    spec.Title = "Képfájl megnyitása";
    spec.Filter = "Graphic (" + kinds + ")|" + kinds +
                  "|Bitmaps (*.bmp)|*.bmp|Pixmap (*.xpm)|*.xpm|Portable Network Graphic (*.png)|*.png";
    // An empty result makes tAddLogic::InsertFiles insert nothing.
    return UiServices().OpenFileDialog(spec, true);
}

std::vector<std::string> tAddForm::AskTextFiles()
{
    tFileDialogSpec spec;
    spec.Title = "Szövegfájl megnyitása";
    spec.Filter = "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*";
    spec.DefaultExt = "txt";
    return UiServices().OpenFileDialog(spec, true);
}

bool tAddForm::EditProperties(bool forSound)
{
    // The editor works on the order list's current row and on Props; forSound selects the editor's
    // sound-only entry point.
    tPropEditForm editor(m_globals, m_sound, this);
    return forSound ? editor.ExecuteForSound(*m_diaLst, Props) : editor.Execute(*m_diaLst, Props);
}

bool tAddForm::ConfirmClear()
{
    // Cancel is the default, so pressing Enter does not clear the song order.
    return MsgBox("Az egész eddigi összeállítás törlődik. Biztosan minden éneket kivegyünk?", "Ellenőrizze",
                  MsgButtons::OkCancel | MsgButtons::DefButton2 | MsgIcons::Question) == MsgResult::Ok;
}
