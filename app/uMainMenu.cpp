/*
 * Builds the main window's Qt popup menus. The main popup lives in one file-level tMMHolder,
 * created once, built on first use and replaced when the main-menu settings change. The song-order
 * and store list popups have one item per row, and choosing an item shows that row. The drop-downs
 * under the Load, Save and Picture buttons run menu codes through DoMenuCommand. tMainFormMenus
 * links the menu-code logic to the window: it registers the settings receiver that rebuilds the
 * popup and owns the current drop-down. The item lambdas capture the form by reference, and the
 * destructor of tMainFormMenus frees this form's holder.
 */
#include "app/uMainMenu.h"

#include "app/uMain.h"
#include "app/uMainClose.h"
#include "app/uMainCommands.h"
#include "app/uZsolozsmaForm.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

// One holder for the whole program, tied to a single form; ShowMainPopup does nothing until
// CreateMainPopup has run.
std::unique_ptr<tMMHolder> g_holder;

QAction *AddItem(QMenu &menu, const std::string &caption, std::function<void()> fn)
{
    QAction *a = menu.addAction(QStr(caption));
    // With the menu as context object, the connection ends when the menu is deleted.
    QObject::connect(a, &QAction::triggered, &menu, std::move(fn));
    return a;
}

// The entries as items and submenus; a row's item carries the row's index.
void AddEntries(QMenu &menu, const std::vector<tMenuEntry> &entries)
{
    for (const tMenuEntry &e : entries) {
        if (!e.Children.empty()) {
            // An entry with children becomes a submenu; its own Tag and Checked are not used.
            AddEntries(*menu.addMenu(QStr(e.Caption)), e.Children);
            continue;
        }
        QAction *a = menu.addAction(QStr(e.Caption));
        // Only checked entries are checkable, so just that item shows a check mark.
        a->setCheckable(e.Checked);
        a->setChecked(e.Checked);
        // ShowListMenu reads the Tag back from the action's data as the row to show.
        a->setData(e.Tag);
    }
}

// Menus of this window open with their right edge at the point.
void PopupLeftOf(QMenu &menu, QPoint globalPos)
{
    // Shifted left by the menu's size-hint width, so the menu's right edge lands at the point.
    menu.popup(globalPos - QPoint(menu.sizeHint().width(), 0));
}

} // namespace

// ---- the popup main menu

tMMHolder::~tMMHolder()
{
    FreeListMenu();
    delete m_menu;
}

void tMMHolder::Build()
{
    // Built only once; changed settings take effect through RebuildMainPopup, which replaces the
    // whole holder.
    if (m_menu)
        return;
    TMainForm &f = m_form;
    m_menu = new QMenu(&f);
    m_menu->setObjectName("MainPopup");
    QMenu &m = *m_menu;
    QAction *proj = AddItem(m, "&Vetítés", [&f] { f.ProjBtnClick(); });
    proj->setObjectName("ProjItem");
    proj->setCheckable(true);
    AddItem(m, "&Előre", [&f] { f.StepDia(true, false); });
    AddItem(m, "&Hátra", [&f] { f.StepDia(false, false); });
    AddItem(m, "&Köv. ének", [&f] { f.StepDia(true, true); });
    AddItem(m, "Előző é&nek", [&f] { f.StepDia(false, true); });
    m.addSeparator();
    AddItem(m, "Ének&rend", [this] { ShowListMenu(-1, QCursor::pos()); });
    QMenu *stores = m.addMenu("Teljes &listák");
    const tKotetList *list = f.m_globals.KotetList();
    int position = 0;
    // Only stores for which LmrShown is true are listed, and position counts just those. With
    // stores 0, 1 and 2 and store 1 hidden, store 2 gets tag 1; ShowListForPopup maps the tag back
    // through ShownStoreIndex.
    for (int i = 0; list && i < int(list->size()); ++i) {
        if (!f.m_globals.LmrShown(i))
            continue;
        AddItem(*stores, (*list)[size_t(i)]->Name, [this, tag = position] { ShowListMenu(tag, QCursor::pos()); });
        ++position;
    }
    QMenu *fxx = m.addMenu("&Funkcióbillentyűk");
    // The function-key submenu is still filled, but it is hidden unless FxxGrp is on and HideFxx
    // is off.
    fxx->menuAction()->setVisible(f.m_settings.FxxGrp && !f.m_settings.HideFxx);
    for (int k = 1; k <= 12; ++k)
        AddItem(*fxx, f.m_globals.GetFxxCaption(k), [&f, k] { f.m_commands->ExecFunctionKey(k); });
    m.addSeparator();
    AddItem(m, "Főképernyő (&Scroll Lock)", [&f] { f.SetMainScreenMode(false); });
    AddItem(m, "Be&töltés", [&f] { f.LoadDiaBtnClick(); });
    AddItem(m, "&Beállítások", [&f] { f.m_commands->ClickButton(tMainButton::Setup); });
    m.addSeparator();
    AddItem(m, "&Vége", [&f] { f.CloseProgram(); });
}

void tMMHolder::Popup(QPoint globalPos)
{
    FreeListMenu();
    Build();
    tProjektedForm *proj = m_form.ProjektedForm();
    // The projection item's check is refreshed on every popup, and it is unchecked when there is
    // no projection window.
    if (auto *item = m_menu->findChild<QAction *>("ProjItem"))
        item->setChecked(proj && proj->Logic().Projecting());
    PopupLeftOf(*m_menu, globalPos);
}

void tMMHolder::FreeListMenu()
{
    // Deferred deletion, because FreeListMenu is also called from the handler of that menu's own
    // action.
    if (m_listMenu)
        m_listMenu->deleteLater();
    m_listMenu = nullptr;
}

void tMMHolder::ShowListMenu(int tag, QPoint globalPos)
{
    FreeListMenu();
    auto *popup = new QMenu(&m_form);
    popup->setObjectName("ListPopup");
    // Filling the popup also switches the window to that list.
    m_form.FillListPopup(tag, *popup);
    if (popup->isEmpty()) {
        delete popup;
        InfoBox("Nincs énekrend.");
        return;
    }
    // Each row's item shows its row; the popup goes with the click.
    for (QAction *a : popup->findChildren<QAction *>()) {
        // findChildren also reaches actions in submenus; every action other than a submenu or
        // separator gets a handler that shows the row stored in its data.
        if (a->menu() || a->isSeparator())
            continue;
        QObject::connect(a, &QAction::triggered, popup, [this, tag, row = a->data().toInt()] {
            // Switches back to the list the popup was filled from, then shows the row.
            m_form.ShowListForPopup(tag);
            m_form.ShowDia(row);
            FreeListMenu();
        });
    }
    m_listMenu = popup;
    PopupLeftOf(*popup, globalPos);
}

void CreateMainPopup(TMainForm &form)
{
    // A later call, even with another form, keeps the existing holder.
    if (!g_holder)
        g_holder = std::make_unique<tMMHolder>(form);
}

void FreeMainPopup()
{
    g_holder.reset();
}

void ShowMainPopup(QPoint globalPos)
{
    if (g_holder)
        g_holder->Popup(globalPos);
}

void RebuildMainPopup()
{
    if (!g_holder)
        return;
    TMainForm &form = g_holder->Form();
    // The form is taken before the reset; the new holder builds its menu from the current settings
    // at the next popup.
    g_holder.reset();
    CreateMainPopup(form);
}

tMMHolder *MainPopup()
{
    return g_holder.get();
}

// ---- the window's side of the menu codes

tMainFormMenus::tMainFormMenus(TMainForm &form) : m_form(form), m_logic(*this, form.m_globals)
{
    // Any change to the main-menu settings rebuilds the popup.
    form.m_globals.RegisterReceiver(tSettingsReceiver::MainMenu, [] { RebuildMainPopup(); }, &form);
}

tMainFormMenus::~tMainFormMenus()
{
    m_form.m_globals.UnregisterReceiver(tSettingsReceiver::MainMenu);
    // The global holder is freed only when it belongs to this form.
    if (g_holder && &g_holder->Form() == &m_form)
        FreeMainPopup();
    delete m_dropDown;
}

void tMainFormMenus::SetDropDown(QMenu *menu)
{
    // Only one drop-down exists at a time; setting a new one deletes the previous one.
    delete m_dropDown;
    m_dropDown = menu;
}

tMainTabs &tMainFormMenus::Tabs()
{
    return m_form.Tabs();
}

void tMainFormMenus::ShowOrderList()
{
    m_form.ShowOrderList();
}

void tMainFormMenus::ShowDia(int row)
{
    m_form.ShowDia(row);
}

void tMainFormMenus::OpenDia()
{
    m_form.LoadDiaBtnClick();
}

void tMainFormMenus::LoadDia(const std::string &file)
{
    m_form.LoadRecentDia(file);
}

void tMainFormMenus::SaveDia(bool overwrite, bool exportIt)
{
    m_form.SaveDia(overwrite, exportIt);
}

void tMainFormMenus::EditSongOrder()
{
    m_form.m_commands->ClickButton(tMainButton::Ed);
}

bool tMainFormMenus::RunLiturgyForm(tLiterals &slides)
{
    return tZsolozsmaForm::Execute(m_form.m_globals, &m_form, slides);
}

void tMainFormMenus::SetBackground(bool on)
{
    m_form.SetBackground(on);
}

void tMainFormMenus::SetUseSound(bool on)
{
    m_form.SetUseSound(on);
}

bool tMainFormMenus::BlankShown() const
{
    return m_form.m_projForm && m_form.m_projForm->Logic().ShowBlankPic();
}

bool tMainFormMenus::ProjectionExists() const
{
    return m_form.m_projForm != nullptr;
}

void tMainFormMenus::RefocusLater()
{
    m_form.RefocusLater();
}

void tMainFormMenus::ShowSaveButton(const std::string &caption)
{
    if (auto *b = m_form.findChild<QPushButton *>("SaveDiaBtn"))
        b->setText(QStr(caption));
}

void tMainFormMenus::ShowPicButton(const std::string &caption, bool pressed)
{
    if (auto *b = m_form.findChild<QPushButton *>("PicBtn")) {
        b->setText(QStr(caption));
        b->setChecked(pressed);
    }
}

// ---- TMainForm

void TMainForm::DownBtnClick(QPushButton *sender)
{
    if (CloseBusy())
        return;
    const tGlobals &g = m_globals;
    std::vector<tMenuItemSpec> items;
    // Any sender other than the two named down buttons gets the Picture button's menu.
    const char *mainButton = "PicBtn";
    const QString name = sender->objectName();
    if (name == "LoadDownBtn") {
        std::array<std::string, 9> last;
        for (int k = 1; k <= 9; ++k)
            last[size_t(k - 1)] = g.GetLastFile(k);
        items = LoadMenuItems(last);
        mainButton = "LoadDiaBtn";
    } else if (name == "SaveDownBtn") {
        items = SaveMenuItems(g.GetAutoSave());
        mainButton = "SaveDiaBtn";
    } else {
        items = PicMenuItems(m_menus->BlankShown(), g.GetShowKotta(), g.GetUseSound());
    }
    auto *menu = new QMenu(this);
    menu->setObjectName("DropDownMenu");
    for (const tMenuItemSpec &item : items) {
        if (item.Separator) {
            menu->addSeparator();
            continue;
        }
        // Each item sends its code through DoMenuCommand, which ignores it while a close is under
        // way.
        QAction *a = AddItem(*menu, item.Caption, [this, code = item.Code] { DoMenuCommand(code); });
        a->setToolTip(QStr(item.Hint));
        a->setCheckable(item.Checked);
        a->setChecked(item.Checked);
        a->setData(item.Code);
    }
    m_menus->SetDropDown(menu);
    const QWidget *anchor = findChild<QPushButton *>(mainButton);
    // The menu opens under the main button, aligned to its left edge, rather than under the small
    // down button.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QMenu *TMainForm::DropDownMenu() const
{
    return m_menus->DropDown();
}

void TMainForm::DoMenuCommand(int code)
{
    if (CloseBusy())
        return;
    m_menus->Logic().DoMenuCommand(code);
}

void TMainForm::UpdateDefaultButtons(int code)
{
    m_menus->UpdateDefaultButtons(code);
}

void TMainForm::ShowListForPopup(int k)
{
    // A negative k stands for the song-order list.
    if (k < 0) {
        ShowOrderList();
        return;
    }
    ShowStoreList();
    std::vector<int32_t> flags;
    for (int i = 0; i < m_globals.KotetCount(); ++i)
        flags.push_back(m_globals.GetLmrFlags(i));
    // k counts only the shown stores; ShownStoreIndex turns it into a store index using each
    // store's flags.
    m_lmrLst->SelectStore(ShownStoreIndex(flags, k));
}

void TMainForm::FillListPopup(int k, QMenu &popup)
{
    ShowListForPopup(k);
    tDiaLst &list = k < 0 ? *m_diaLst : *m_lmrLst;
    // The entries come from whichever list ShowListForPopup has just shown, together with that
    // list's current item index.
    AddEntries(popup, ListPopupEntries(list.Items(), list.Logic().ItemIndex()));
}
