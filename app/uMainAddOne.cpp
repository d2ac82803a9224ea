// The main window's slide chooser (its quick-insert button) and the song search behind the store browser's
// search button.
#include "app/uMain.h"

#include "app/uAddOne.h"
#include "app/uMainCommands.h"
#include "app/uSearchForm.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"

#include <QCoreApplication>

void TMainForm::AdHocBtnClick()
{
    tAddOneForm chooser(m_globals, [this] { return SearchHits(); }, this);
    UseMainSearch(chooser.LstPanel());
    chooser.EditVerse = [this](tLiteral &item, const std::string &fontName) { return EditVerse(item, fontName); };
    const int n = chooser.Execute(&m_diaLst->Items(), nullptr, false);
    if (n > 0) {
        ShowOrderList();
        QCoreApplication::processEvents();
        SetModified(true);
        tTxList &rows = m_diaLst->Items();
        const int p = m_diaLst->Logic().ItemIndex() + 1;
        int at = p;
        for (const tTxListItem &row : chooser.TakeResult()) {
            rows.Insert(at, row.Tx);
            rows.SetProperties(at++, row.Props);
        }
        m_tabs->SaveTabState(); // the tab's record owns the new objects from here on
        ShowDia(p);
        SaveDia(true, false);
    }
    RefocusLater();
}

void TMainForm::UseMainSearch(tLmrLst &browser)
{
    browser.RunSearch = [this](tVersszak *&goTo) { return RunSearch(goTo); };
    browser.AltHeld = [this] { return m_commands && m_commands->Commands().AltHeld(); };
}

tSearchOutcome TMainForm::RunSearch(tVersszak *&goTo)
{
    static const tKotetList noStores;
    const tKotetList *stores = m_globals.KotetList();
    if (!m_searchForm)
        m_searchForm = std::make_unique<tSearchForm>(stores ? *stores : noStores, m_settings.LmrFlags, this);
    m_searchForm->SetLmrFlags(m_settings.LmrFlags);
    m_searchForm->SetListFont(m_diaLst->font());
    const int result = m_searchForm->Execute(m_searchHits);
    // The keys go back to the main window's list, as after its own buttons; a dialog the search was opened from
    // keeps them.
    RefocusLater();
    switch (result) {
    case tSearchForm::ShowOne:
        // The browser shows the one verse; the list is not kept.
        goTo = m_searchHits->front();
        m_searchHits.reset();
        return tSearchOutcome::GoToSong;
    case tSearchForm::ListKept:
        return tSearchOutcome::ShowResults;
    case tSearchForm::NoList:
        return tSearchOutcome::NoResults;
    default:
        return tSearchOutcome::Cancelled;
    }
}
