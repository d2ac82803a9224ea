/*
 * Turns the main window's keys into commands through tCommandHost. KeyDown looks the key up in the
 * hot-key table and runs the bound command at once or queues it. When no command is bound, it
 * falls back to a few fixed keys. ExecCommand maps each command to a host call and is skipped once
 * a close is under way. The helpers at the end move song-order rows into and out of the editor,
 * with each item held by one list at a time.
 */
#include "app/uMainCommandsLogic.h"

#include "app/uMainTabs.h"
#include "core/uHotKeys.h"
#include "store/uTxList.h"
#include "store/uTxTar.h"

namespace {

bool Between(tKeyCommand c, tKeyCommand first, tKeyCommand last)
{
    // An inclusive range on the enum's numeric order, so commands tested this way must stay next
    // to each other in tKeyCommand.
    return int(c) >= int(first) && int(c) <= int(last);
}

bool NoModifiers(const tShiftState &s)
{
    return !s.Shift && !s.Ctrl && !s.Alt;
}

} // namespace

bool tMainCommands::RunsAtOnce(tKeyCommand command)
{
    using K = tKeyCommand;
    // Stepping and search commands, ScrollLock, Lock and Notation run inside the key event; every
    // other command is queued through the host.
    return Between(command, K::PrevDia, K::SearchDeleteChar) || command == K::ScrollLock || command == K::Lock ||
           command == K::Notation;
}

bool tMainCommands::KeyDown(uint16_t key, tShiftState shift)
{
    if (m_host.Closing())
        return false;
    // Escape on a projector PC asks to end, then still goes on to the hot-key lookup below.
    if (m_host.IsProjectorPc() && key == VK::Escape)
        m_host.AskEnd();
    // Alt counts as held from the modifiers or from the Alt key itself (VK::Menu). The Alt key
    // alone is then looked up with Alt set.
    m_altHeld = shift.Alt || key == VK::Menu;
    // Keys are left to the widgets while the window is hidden or the store drop-down is open.
    if (!m_host.MainVisible() || (m_host.StoreListVisible() && m_host.StoreDropDownOpen()))
        return false;
    if (m_altHeld)
        shift.Alt = true;
    const auto command = tKeyCommand(m_host.HotKeys().FindHotKey(shift, key));
    if (command == tKeyCommand::None)
        return UnboundKey(key, shift);
    RunCommand(command);
    switch (command) {
    case tKeyCommand::LoadDia:
    case tKeyCommand::SaveDia:
    case tKeyCommand::Editor:
    case tKeyCommand::AdHoc:
    case tKeyCommand::Setup:
    case tKeyCommand::End:
        // The Alt key-up goes to the dialog (or nowhere), so it would never clear the flag.
        m_altHeld = false;
        break;
    default:
        break;
    }
    return true;
}

bool tMainCommands::UnboundKey(uint16_t key, const tShiftState &shift)
{
    if (NoModifiers(shift)) {
        if (key == VK::Space) {
            // Space steps one dia forward when a shown list has no search text, checking the store
            // list first and then the order list. Otherwise false is returned and the space is
            // left for typing.
            const bool store = m_host.StoreListVisible() && m_host.StoreSearchText().empty();
            const bool order = !store && m_host.OrderListVisible() && m_host.OrderSearchText().empty();
            if (store || order) {
                m_host.StepForward(false);
                return true;
            }
            return false;
        }
        if (key == VK::Scroll && m_host.HideOnScrollLock()) {
            m_host.SyncScrollLock();
            return true;
        }
        // F1 to F12 map to 1 to 12, e.g. F3 gives ExecFunctionKey(3).
        if (key >= VK::F1 && key < VK::F1 + 12 && m_host.FxxGrp()) {
            m_host.ExecFunctionKey(key - VK::F1 + 1);
            return true;
        }
    }
    // Alt with a digit selects that tab while the order list is shown, e.g. Alt+4 gives
    // SelectTab(4).
    if (shift.Alt && !shift.Shift && !shift.Ctrl && key >= '1' && key <= '9' && m_host.OrderListVisible()) {
        m_host.SelectTab(key - '0');
        return true;
    }
    if (key == VK::Back && !m_host.StoreSearchText().empty()) {
        m_host.StoreKeyDown(key, shift);
        return true;
    }
    return false;
}

void tMainCommands::KeyUp(uint16_t key)
{
    if (key == VK::Menu)
        m_altHeld = false;
}

void tMainCommands::RunCommand(tKeyCommand command)
{
    if (RunsAtOnce(command))
        ExecCommand(command);
    else
        m_host.Queue([this, command] { ExecCommand(command); });
}

void tMainCommands::ExecCommand(tKeyCommand command)
{
    // Checked again here because a queued command may run after a close has started.
    if (m_host.Closing())
        return;
    using K = tKeyCommand;
    tCommandHost &h = m_host;
    if (Between(command, K::RecentFirst, K::RecentLast)) {
        // Recent-file commands map to 1-based numbers: RecentFirst gives 1 and the next command
        // gives 2.
        h.LoadRecentFile(int(command) - int(K::RecentFirst) + 1);
        return;
    }
    switch (command) {
    case K::PrevDia: h.StepBack(false); break;
    case K::NextDia: h.StepForward(false); break;
    case K::PrevSong: h.StepBack(true); break;
    case K::NextSong: h.StepForward(true); break;
    case K::HighlightBack: h.StepHighlight(false); break;
    case K::HighlightOn: h.StepHighlight(true); break;
    case K::SectionStart: h.StepSeparator(false); break;
    case K::NextSection: h.StepSeparator(true); break;
    case K::SearchPrev: h.ActiveListSearch(tSearchOp::Prev); break;
    case K::SearchNext: h.ActiveListSearch(tSearchOp::Next); break;
    case K::SearchCaretLeft: h.ActiveListSearch(tSearchOp::CaretLeft); break;
    case K::SearchCaretRight: h.ActiveListSearch(tSearchOp::CaretRight); break;
    case K::SearchBackspace: h.ActiveListSearch(tSearchOp::Backspace); break;
    case K::SearchDeleteChar: h.ActiveListSearch(tSearchOp::DeleteChar); break;
    case K::Project: h.ProjBtnClick(); break;
    case K::Picture: h.PicBtnClick(); break;
    case K::LoadDia: h.ClickButton(tMainButton::LoadDia); break;
    case K::SaveDia: h.ClickButton(tMainButton::SaveDia); break;
    case K::Lists: h.ClickButton(tMainButton::Lst); break;
    case K::Editor: h.ClickButton(tMainButton::Ed); break;
    case K::AdHoc: h.ClickButton(tMainButton::AdHoc); break;
    case K::SongLst: h.ClickButton(tMainButton::SongLst); break;
    case K::Sound: h.ToggleUseSound(); break;
    case K::Foto: h.ClickButton(tMainButton::Foto); break;
    case K::Setup: h.ClickButton(tMainButton::Setup); break;
    case K::End: h.ClickButton(tMainButton::End); break;
    case K::ScrollLock:
        if (h.HideOnScrollLock())
            h.ToggleMainScreenMode();
        break;
    case K::NewOrder: h.DoMenuCommand(2); break;
    case K::EmptyOrder: h.DoMenuCommand(3); break;
    case K::Overwrite: h.DoMenuCommand(102); break;
    case K::Lock: h.ToggleLock(); break;
    case K::Skip: h.ToggleSkipped(); break;
    case K::NextTab: h.StepTab(true); break;
    case K::PrevTab: h.StepTab(false); break;
    case K::Notation: h.DoMenuCommand(203); break;
    default: break;
    }
}

void CloneRowsForEditor(const tTxList &rows, tTxList &editor)
{
    // Whatever the editor list held is freed first. Then each row is cloned together with its
    // properties, so the editor holds only its own items.
    FreeEditorRows(editor);
    for (int i = 0; i < rows.GetCount(); ++i)
        editor.SetProperties(editor.Add(CloneItem(rows.GetTx(i))), rows.GetProperties(i));
}

void TakeEditedRows(tMainTabs &tabs, tOrderListView &visible, tTxList &editor, int current)
{
    tabs.SetModified(true);
    tabs.ClearTab(0);
    tTxList &rows = visible.Rows();
    // The visible list takes the editor's items themselves, not copies. editor.Clear then drops
    // them from the editor, so each item is held by one list only.
    for (int i = 0; i < editor.GetCount(); ++i)
        rows.SetProperties(rows.Add(editor.GetTx(i)), editor.GetProperties(i));
    editor.Clear();
    // With no current row, the first row becomes current if there is one; an empty order keeps its
    // index untouched.
    if (current < 0 && rows.GetCount() > 0)
        current = 0;
    if (current >= 0)
        visible.SetItemIndex(current);
}

void FreeEditorRows(tTxList &editor)
{
    // The pointers are gathered and the list is cleared before any item is freed, so the list
    // never holds a freed item.
    std::vector<tTxBase *> owned;
    for (int i = 0; i < editor.GetCount(); ++i)
        owned.push_back(editor.GetTx(i));
    editor.Clear();
    for (tTxBase *tx : owned)
        FreeItem(tx);
}
