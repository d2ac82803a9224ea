/*
 * Binds the main window to the command handling. tMainFormCommands answers tCommandHost's
 * questions and carries out its actions on TMainForm. It also owns the tMainCommands that decides
 * what a key means, and the application-wide key filter that feeds it. The TMainForm members below
 * are what the filter and the buttons reach. All button handlers here except EndBtnClick do
 * nothing while CloseBusy says a close is asked or under way.
 */
#include "app/uMainCommands.h"

#include "app/uAdd.h"
#include "app/uMain.h"
#include "app/uMainClose.h"
#include "app/uMainMenu.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "editors/uEditorForm.h"
#include "platform/gui/uDialogRunner.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// Maps the three flags of tShiftState one to one onto Qt's modifier flags.
Qt::KeyboardModifiers QtModifiers(const tShiftState &s)
{
    Qt::KeyboardModifiers m;
    m.setFlag(Qt::ShiftModifier, s.Shift);
    m.setFlag(Qt::ControlModifier, s.Ctrl);
    m.setFlag(Qt::AltModifier, s.Alt);
    return m;
}

} // namespace

// The filter's handlers call back into the form, so the form must outlive m_filter. Blocked is
// CloseBusy, so while a close is asked or under way every key, click and wheel turn of the window
// is swallowed.
tMainFormCommands::tMainFormCommands(TMainForm &form)
    : m_form(form), m_commands(*this),
      m_filter(std::make_unique<tMainKeyFilter>(
          &form, tKeyHandlers{[&form](const tKeyPress &k) { return form.FormKeyDown(k); },
                              [&form](uint16_t key) { form.FormKeyUp(key); },
                              [&form](const std::string &s) { return form.FormUTF8KeyPress(s); },
                              [&form] { return form.CloseBusy(); }}))
{
}

void tMainFormCommands::ConnectButtons()
{
    TMainForm &f = m_form;
    // Each entry pairs a button's object name with the TMainForm member its click calls. A name
    // not found among the form's children is skipped without error.
    const std::pair<const char *, void (TMainForm::*)()> handlers[] = {
        {"PicBtn", &TMainForm::PicBtnClick}, {"EdBtn", &TMainForm::EdBtnClick},
        {"LoadDiaBtn", &TMainForm::LoadDiaBtnClick}, {"SaveDiaBtn", &TMainForm::SaveDiaBtnClick},
        {"SongLstBtn", &TMainForm::SongLstBtnClick}, {"EndBtn", &TMainForm::EndBtnClick},
        {"SetupBtn", &TMainForm::SetupBtnClick},
        {"HideBtn", &TMainForm::HideBtnClick}, {"FotoBtn", &TMainForm::FotoBtnClick},
        {"AdHocBtn", &TMainForm::AdHocBtnClick},
    };
    // Each connection uses the form as its context object, so Qt drops it together with the form.
    for (const auto &entry : handlers)
        if (auto *b = f.findChild<QPushButton *>(entry.first))
            QObject::connect(b, &QPushButton::clicked, &f, [&f, handler = entry.second] { (f.*handler)(); });
    // These three share DownBtnClick and pass the clicked button itself, so one handler serves all
    // of them.
    for (const char *name : {"LoadDownBtn", "SaveDownBtn", "PicDownBtn"})
        if (auto *b = f.findChild<QPushButton *>(name))
            QObject::connect(b, &QPushButton::clicked, &f, [&f, b] { f.DownBtnClick(b); });
    // The step and projection buttons are wired by the window; they give the focus back like every other button.
    for (const char *name : {"PrevSongBtn", "PrevBtn", "NextBtn", "NextSongBtn", "ProjBtn"})
        if (auto *b = f.findChild<QPushButton *>(name))
            QObject::connect(b, &QPushButton::clicked, &f, [&f] { f.RefocusLater(); });
}

tDiaLstLogic &tMainFormCommands::ActiveLogic()
{
    // The store list wins while it is shown. Otherwise typing and searching go to the order list,
    // whether that one is shown or not.
    return StoreListVisible() ? m_form.m_lmrLst->Logic() : m_form.m_diaLst->Logic();
}

bool tMainFormCommands::Closing() const
{
    return m_form.CloseBusy();
}

bool tMainFormCommands::MainVisible() const
{
    return m_form.isVisible();
}

bool tMainFormCommands::IsProjectorPc() const
{
    return m_form.m_settings.Role == PcRole::Projector;
}

void tMainFormCommands::AskEnd()
{
    if (m_form.m_projForm)
        m_form.m_projForm->Logic().AskEnd(&m_form);
}

const tHotKeyTable &tMainFormCommands::HotKeys() const
{
    return m_form.m_globals.HotKeys();
}

bool tMainFormCommands::HideOnScrollLock() const
{
    return m_form.m_settings.HideOnScrollLock;
}

bool tMainFormCommands::FxxGrp() const
{
    return m_form.m_settings.FxxGrp;
}

bool tMainFormCommands::StoreListVisible() const
{
    return !m_form.m_lmrLst->isHidden();
}

bool tMainFormCommands::OrderListVisible() const
{
    return !m_form.m_diaLst->isHidden();
}

bool tMainFormCommands::StoreDropDownOpen() const
{
    return m_form.m_lmrLst->IsDropDownOpen();
}

std::string tMainFormCommands::StoreSearchText() const
{
    return m_form.m_lmrLst->Logic().SearchText();
}

std::string tMainFormCommands::OrderSearchText() const
{
    return m_form.m_diaLst->Logic().SearchText();
}

void tMainFormCommands::StoreKeyDown(uint16_t key, const tShiftState &shift)
{
    // Only Backspace is forwarded, as Qt's Backspace key with the same modifiers. UnboundKey sends
    // it here only while the store search text is non-empty.
    if (key == VK::Back)
        m_form.m_lmrLst->Logic().KeyDown(Qt::Key_Backspace, QtModifiers(shift));
}

void tMainFormCommands::StepForward(bool wholeSong)
{
    m_form.StepDia(true, wholeSong);
}

void tMainFormCommands::StepBack(bool wholeSong)
{
    m_form.StepDia(false, wholeSong);
}

void tMainFormCommands::StepHighlight(bool forward)
{
    m_form.StepHighlight(forward);
}

void tMainFormCommands::StepSeparator(bool forward)
{
    m_form.StepSeparator(forward);
}

void tMainFormCommands::ActiveListSearch(tSearchOp op)
{
    // Each search operation acts on the list ActiveLogic picks at the moment of the call.
    tDiaLstLogic &list = ActiveLogic();
    switch (op) {
    case tSearchOp::Prev: list.SearchPrev(false); break;
    case tSearchOp::Next: list.SearchNext(false); break;
    case tSearchOp::CaretLeft: list.SearchCaretLeft(); break;
    case tSearchOp::CaretRight: list.SearchCaretRight(); break;
    case tSearchOp::Backspace: list.SearchBackspace(); break;
    case tSearchOp::DeleteChar: list.SearchDeleteChar(); break;
    }
}

void tMainFormCommands::ProjBtnClick()
{
    m_form.ProjBtnClick();
}

void tMainFormCommands::PicBtnClick()
{
    m_form.PicBtnClick();
}

void tMainFormCommands::ClickButton(tMainButton button)
{
    TMainForm &f = m_form;
    switch (button) {
    case tMainButton::LoadDia: f.LoadDiaBtnClick(); break;
    case tMainButton::SaveDia: f.SaveDiaBtnClick(); break;
    // Lst is the only button here followed by a refocus; the load, save and song-list handlers
    // below refocus by themselves.
    case tMainButton::Lst:
        f.LstBtnClick();
        f.RefocusLater();
        break;
    case tMainButton::SongLst: f.SongLstBtnClick(); break;
    case tMainButton::End: f.EndBtnClick(); break;
    case tMainButton::Foto: f.FotoBtnClick(); break;
    case tMainButton::Setup: f.SetupBtnClick(); break;
    case tMainButton::AdHoc: f.AdHocBtnClick(); break;
    case tMainButton::Ed: f.EdBtnClick(); break;
    }
}

void tMainFormCommands::ToggleUseSound()
{
    m_form.SetUseSound(!m_form.GetUseSound());
}

void tMainFormCommands::ToggleMainScreenMode()
{
    m_form.SetMainScreenMode(!m_form.MainScreenMode());
}

void tMainFormCommands::SyncScrollLock()
{
    // m_scrollLock is told of the key press before the form syncs with it.
    m_form.m_scrollLock->KeyPressed();
    m_form.SyncScrollLock();
}

void tMainFormCommands::DoMenuCommand(int code)
{
    m_form.DoMenuCommand(code);
}

void tMainFormCommands::ToggleLock()
{
    m_form.ToggleLock();
}

void tMainFormCommands::ToggleSkipped()
{
    // Acts on the order list's current row, and only while that list is shown; otherwise the
    // command does nothing.
    if (OrderListVisible()) {
        tDiaLstLogic &list = m_form.m_diaLst->Logic();
        list.ToggleSkipped(list.ItemIndex());
    }
}

void tMainFormCommands::LoadRecentFile(int k)
{
    m_form.LoadRecentFile(k);
}

void tMainFormCommands::StepTab(bool forward)
{
    m_form.StepTab(forward);
}

void tMainFormCommands::SelectTab(int n)
{
    m_form.SelectTab(n);
}

void tMainFormCommands::ExecFunctionKey(int n)
{
    m_form.ExecFunctionKey(n);
}

void tMainFormCommands::Queue(std::function<void()> fn)
{
    // Queued on the form's event loop, so the command runs only after the current key event has
    // returned. This way a command that opens a dialog does not run inside the key filter.
    QMetaObject::invokeMethod(&m_form, std::move(fn), Qt::QueuedConnection);
}

// ---- TMainForm

void TMainForm::CreateCommands()
{
    // The command object comes first because its constructor installs the key filter. The filter's
    // Blocked check calls CloseBusy, which stays false while m_close is still null. Buttons are
    // wired only once every helper exists.
    m_commands = std::make_unique<tMainFormCommands>(*this);
    m_menus = std::make_unique<tMainFormMenus>(*this);
    m_close = std::make_unique<tMainFormClose>(*this);
    m_commands->ConnectButtons();
    m_menus->UpdateDefaultButtons(0);
}

bool TMainForm::FormKeyDown(const tKeyPress &key)
{
    return m_commands->Commands().KeyDown(key.Key, key.Shift);
}

void TMainForm::FormKeyUp(uint16_t key)
{
    m_commands->Commands().KeyUp(key);
}

bool TMainForm::FormUTF8KeyPress(const std::string &utf8)
{
    // The store drop-down has a type-ahead of its own.
    if (CloseBusy() || (m_commands->StoreListVisible() && m_commands->StoreDropDownOpen()))
        return false;
    // Typed text goes to the search of the list ActiveLogic picks. Returning false leaves the text
    // to the focused widget.
    return m_commands->ActiveLogic().KeyPressUTF8(utf8);
}

void TMainForm::ExecCommand(int command)
{
    m_commands->Commands().ExecCommand(tKeyCommand(command));
}

void TMainForm::PicBtnClick()
{
    if (!CloseBusy())
        m_menus->PicBtnClick();
}

void TMainForm::EdBtnClick()
{
    if (CloseBusy())
        return;
    // Made for this use and freed after it.
    tAddForm form(m_globals, m_sound.get(), this, [this] { return SearchHits(); });
    UseMainSearch(form.LmrLst());
    tTxList &edited = form.DiaLst().Items();
    // The editor works on items made by CloneItem, so the shown song order stays untouched unless
    // the dialog is accepted.
    CloneRowsForEditor(m_diaLst->Items(), edited);
    form.SetCurrentRow(m_diaLst->Logic().ItemIndex());
    form.Props = m_nav->SongOrderProps;
    form.EditVerse = [this](tLiteralBase &item, std::string &songTitle) {
        if (!EditVerse(item, m_globals.Profil().FontName))
            return false;
        if (dynamic_cast<tVersszak *>(&item))
            songTitle = EditedSongName();
        return true;
    };
    // On OK, the edited rows are moved into the visible order list and the properties taken over.
    // On cancel, the clones are freed, since nothing else holds them.
    if (RunDialog(form) == QDialog::Accepted) {
        TakeEditedRows(*m_tabs, *m_orderView, edited, form.CurrentRow());
        m_nav->SongOrderProps = form.Props;
        ShowOrderList();
        QCoreApplication::processEvents();
        ShowDia(m_diaLst->Logic().ItemIndex());
        // Auto-save runs only for an order that already has a file name; an order never saved to a
        // file is not saved here.
        if (m_globals.Profil().AutoSave && !m_tabs->FileName().empty())
            SaveDia(true, false);
    } else {
        FreeEditorRows(edited);
    }
    QCoreApplication::processEvents();
    // After the editor has closed: queued before it, the refocus ran while the editor was open and the keyboard was
    // not handed back.
    RefocusLater();
}

void TMainForm::LoadDiaBtnClick()
{
    if (CloseBusy())
        return;
    OpenDiaDialog();
    RefocusLater();
}

void TMainForm::SaveDiaBtnClick()
{
    if (CloseBusy())
        return;
    // The save button follows the menu's current default. With 102, the code the Overwrite hot key
    // sends to DoMenuCommand, SaveDia's first argument is true. The default buttons are then
    // updated with the same code.
    const int d = m_menus->Logic().SaveDefault();
    m_menus->SaveDia(d == 102, false);
    RefocusLater();
    UpdateDefaultButtons(d);
}

void TMainForm::SongLstBtnClick()
{
    if (CloseBusy())
        return;
    ShowSongOrderDia();
    RefocusLater();
}

void TMainForm::EndBtnClick()
{
    // Unlike the other button handlers, this one has no CloseBusy check of its own.
    close();
}

void TMainForm::HideBtnClick()
{
    // Works only where HideOnScrollLock is set. It only enters main-screen mode; toggling back is
    // the ScrollLock command's job.
    if (!CloseBusy() && m_settings.HideOnScrollLock)
        SetMainScreenMode(true);
}
