#pragma once
// The main window's menus: the drop-down menus of its arrow buttons, the popup main menu used while the main
// window is hidden (tMMHolder), and the popups that list every row of the song order or of a store.

#include "app/uMainMenuLogic.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <memory>

class TMainForm;

// The popup main menu and its current list popup.
class tMMHolder {
public:
    explicit tMMHolder(TMainForm &form) : m_form(form) {}
    ~tMMHolder();
    void Build();
    void Popup(QPoint globalPos);
    // The list popup of the song order (tag < 0) or of the shown store at position tag.
    void ShowListMenu(int tag, QPoint globalPos);
    QMenu *Menu() const { return m_menu; }
    TMainForm &Form() const { return m_form; }
    QMenu *ListMenu() const { return m_listMenu; }

private:
    void FreeListMenu();

    TMainForm &m_form;
    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_listMenu;
};

// The one holder, created while the main window is hidden behind the projection.
void CreateMainPopup(TMainForm &form);
void FreeMainPopup();
void ShowMainPopup(QPoint globalPos);
void RebuildMainPopup();
tMMHolder *MainPopup();

class tMainFormMenus final : public tMenuHost {
public:
    explicit tMainFormMenus(TMainForm &form);
    // The popup main menu goes with its window.
    ~tMainFormMenus() override;
    tMainMenuCommands &Logic() { return m_logic; }
    void UpdateDefaultButtons(int code) { m_logic.UpdateDefaultButtons(code); }
    void PicBtnClick() { m_logic.PicBtnClick(); }
    QMenu *DropDown() const { return m_dropDown; }
    void SetDropDown(QMenu *menu);

    tMainTabs &Tabs() override;
    void ShowOrderList() override;
    void ShowDia(int row) override;
    void OpenDia() override;
    void LoadDia(const std::string &file) override;
    void SaveDia(bool overwrite, bool exportIt) override;
    void EditSongOrder() override;
    bool RunLiturgyForm(tLiterals &slides) override;
    void SetBackground(bool on) override;
    void SetUseSound(bool on) override;
    bool BlankShown() const override;
    bool ProjectionExists() const override;
    void RefocusLater() override;
    void ShowSaveButton(const std::string &caption) override;
    void ShowPicButton(const std::string &caption, bool pressed) override;

private:
    TMainForm &m_form;
    tMainMenuCommands m_logic;
    QPointer<QMenu> m_dropDown;
};
