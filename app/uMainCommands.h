/*
 * Declares tMainFormCommands, the tCommandHost the window hands to tMainCommands. It owns the
 * command logic and the key filter. Each override reads a setting or list state of TMainForm, or
 * calls the matching TMainForm action.
 */
#pragma once
// The main window's keys and buttons: the command handling over the window, its key preview, and the clicks of
// the buttons wired to their handlers.

#include "app/uMainCommandsKeyFilter.h"
#include "app/uMainCommandsLogic.h"

#include <memory>

class TMainForm;
class tDiaLstLogic;

class tMainFormCommands final : public tCommandHost {
public:
    explicit tMainFormCommands(TMainForm &form);
    // The window's FormKeyDown, FormKeyUp and ExecCommand all go through this object.
    tMainCommands &Commands() { return m_commands; }
    // The click of each of the window's buttons to its handler.
    void ConnectButtons();
    // The store list's logic while that list is shown, else the order list's; typed text and list
    // searches go there.
    tDiaLstLogic &ActiveLogic();

    bool Closing() const override;
    bool MainVisible() const override;
    bool IsProjectorPc() const override;
    void AskEnd() override;
    const tHotKeyTable &HotKeys() const override;
    bool HideOnScrollLock() const override;
    bool FxxGrp() const override;
    bool StoreListVisible() const override;
    bool OrderListVisible() const override;
    bool StoreDropDownOpen() const override;
    std::string StoreSearchText() const override;
    std::string OrderSearchText() const override;
    void StoreKeyDown(uint16_t key, const tShiftState &shift) override;
    void StepForward(bool wholeSong) override;
    void StepBack(bool wholeSong) override;
    void StepHighlight(bool forward) override;
    void StepSeparator(bool forward) override;
    void ActiveListSearch(tSearchOp op) override;
    void ProjBtnClick() override;
    void PicBtnClick() override;
    void ClickButton(tMainButton button) override;
    void ToggleUseSound() override;
    void ToggleMainScreenMode() override;
    void SyncScrollLock() override;
    void DoMenuCommand(int code) override;
    void ToggleLock() override;
    void ToggleSkipped() override;
    void LoadRecentFile(int k) override;
    void StepTab(bool forward) override;
    void SelectTab(int n) override;
    void ExecFunctionKey(int n) override;
    void Queue(std::function<void()> fn) override;

private:
    TMainForm &m_form;
    tMainCommands m_commands;
    // Declared after m_commands, so it is destroyed first and the application filter is removed
    // before the command logic goes away.
    std::unique_ptr<tMainKeyFilter> m_filter;
};
