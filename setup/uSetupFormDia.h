#pragma once
// "Több énekrend": how many song-order tabs the main window offers and which song-order file each tab beyond the
// first loads at start.

#include "setup/uSetupForm.h"

#include <string>

class QListWidget;
class QSpinBox;
class QCheckBox;

// The rows of the tab list, without a window: row 0 is the main song order, row k the tab k + 1 ("3. file", or
// "3." for a tab without a file).
namespace DiaTabs {
std::string Entry(int row, const std::string &file);
// The file of a row's text: the text after its tab number, point and blank.
std::string FileOf(const std::string &entry);
} // namespace DiaTabs

class tSetupDiaPage : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupDiaPage(tGlobals &globals);
    void LoadProfil(const tProfil &profil) override;
    void StoreProfil(tProfil &profil) const override;

    // The list follows the tab count: rows go from the end or are added without a file.
    void NDiaEdChange();
    // Chooses the file of the selected tab (not the first); also a double click on a row.
    void DiaLstSetBtnClick();
    // The selected tab (not the first) loads no file.
    void DiaLstDelBtnClick();

private:
    // The selected row when it is a tab that can have a file, else −1.
    int SelectedTab() const;

    QSpinBox *m_nDiaEd;
    QCheckBox *m_alwaysDiaTabCk;
    QListWidget *m_diaLst;
};
