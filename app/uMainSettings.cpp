// The main window's reaction to every settings change, and its caption.
#include "app/uMain.h"

#include "app/uAddOne.h"
#include "app/uFxxLabel.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "links/uMQTT_IO.h"
#include "setup/uSetupForm.h"
#include "setup/uSetupFormLinks.h"
#include "setup/uSetupFormStores.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>

namespace {

// The caption's text while no song-order file is open.
constexpr const char *kVersionText = "0.1";

} // namespace

tMainSettings MainSettingsOf(const tGlobals &globals)
{
    const tProfil &p = globals.Profil();
    tMainSettings s;
    s.Role = globals.GetRole();
    s.FotoFormUsage = globals.GetFotoFormUsage();
    s.LargeBtns = globals.GetLargeBtns();
    s.DiaLstSplit = p.DiaLstSplit;
    s.ListName = p.ListName.empty() ? globals.DefaultFont() : p.ListName;
    s.ListSize = p.ListSize;
    s.LstSearch = p.LstSearch;
    s.HideOnScrollLock = p.HideOnScrollLock;
    s.UseSongLst = p.UseSongLst;
    s.NDiaLists = globals.GetNDiaLists();
    for (int i = 1; i <= s.NDiaLists; ++i)
        s.DiaListFiles.push_back(globals.GetDiaListFile(i));
    s.NoQuerySave = p.NoQuerySave;
    s.AlwaysDiaTabs = p.AlwaysDiaTabs;
    s.IndentedLst = p.IndentedLst;
    s.UseDblDia = p.UseDblDia;
    s.LstLimit1 = p.LstLimit1;
    s.LstLimit2 = p.LstLimit2;
    s.FxxGrp = p.FxxGrp;
    s.HideFxx = p.HideFxx;
    for (int i = 1; i <= FxxSlots; ++i)
        s.FxxCaptions[size_t(i - 1)] = globals.GetFxxCaption(i);
    s.LmrFlags = p.LmrFlags;
    s.AutoSndFwd = p.AutoSndFwd;
    s.Nav.Profile = ProfileDisplayProperties(p);
    s.Nav.UseSound = p.UseSound;
    s.Nav.UseLstLimit = p.UseLstLimit;
    return s;
}

void TMainForm::UpdateCaption()
{
    setWindowTitle(QStr(MainCaption(m_tabs->Modified(), m_tabs->FileName(), kVersionText)));
}

void TMainForm::ApplySettings()
{
    if (m_closing)
        return;
    m_settings = MainSettingsOf(m_globals);
    const tMainSettings &s = m_settings;
    if (m_listPlaced && StoredListWidthApplies(s.DiaLstSplit, m_lstPanel->minimumWidth()) &&
        s.DiaLstSplit != m_lstPanel->width())
        SetListWidth(s.DiaLstSplit);
    ProjektPanelResize();
    m_hideBtn->setVisible(s.HideOnScrollLock);
    if (s.HideOnScrollLock)
        SyncScrollLock(); // the key may have been pressed while it was not watched
    m_songLstBtn->setVisible(s.UseSongLst);
    PlaceLeftButtons();
    m_fotoBtn->setVisible(s.FotoFormUsage != 0);
    if (s.FotoFormUsage != 0)
        EnsureFotoForm();
    ApplyButtonSize(s.LargeBtns);
    UpdateDefaultButtons(0); // the save and picture buttons follow the counters and switches now in force
    m_tabs->ApplyTabSettings(s.NDiaLists, s.DiaListFiles, s.NoQuerySave);
    PlaceTabs(); // "always show the tabs" takes effect at once, not only with the next tab count
    ApplyListSettings();
    m_fxxPanel->setVisible(s.FxxGrp && !s.HideFxx);
    for (size_t i = 0; i < m_fxxLbl.size(); ++i)
        m_fxxLbl[i]->SetCaption(QStr(s.FxxCaptions[i]));
    if (m_projForm)
        m_projForm->Logic().SetProjecting(m_projForm->Logic().Projecting());
    if (m_commBtns)
        ApplyCommBtnSettings(*m_commBtns, m_globals);
    UpdateInternetLink();
    if (s.Role == PcRole::Projector)
        hide();
}

void TMainForm::SetBroker(tMQTT_IO *broker, tMqttAccounts *accounts)
{
    m_mqtt = broker;
    m_mqttAccounts = accounts;
    UpdateInternetLink();
}

// A remembered login with a password sends (it needs the account); the name alone receives, on a projector PC.
void TMainForm::UpdateInternetLink()
{
    if (!m_mqtt || m_globals.GetMqttId() == 0)
        return;
    std::string user = tGlobals::UnscrambleStr(m_globals.GetMqttU());
    std::string password = tGlobals::UnscrambleStr(m_globals.GetMqttP());
    const std::string channel = "1";
    if (user.empty()) { // a login made in the settings dialog without remembering it
        user = m_mqtt->UserName;
        password = m_mqtt->Password;
    }
    tMQTT_IO &io = *m_mqtt;
    if (m_globals.GetMqttId() != io.ClientId || user != io.UserName || password != io.Password ||
        channel != io.Channel) {
        io.Stop();
        io.ClientId = m_globals.GetMqttId();
        io.UserName = user;
        io.Password = password;
        io.Channel = channel;
    }
    const bool projector = m_globals.GetRole() == int32_t(PcRole::Projector);
    if ((projector && m_globals.GetHasNet()) || io.UserName.empty() || io.Channel.empty())
        return;
    const tMqttMode mode = io.Password.empty() ? tMqttMode::Receive : tMqttMode::Send;
    if (projector != (mode == tMqttMode::Receive))
        io.Stop();
    else if (!(io.Connected() && io.Mode() == mode))
        io.Start(mode);
}

// Both lists take the list font and switches; the row in view is presented again with the new values, without
// restarting its sound, its forwarding or its photo.
void TMainForm::ApplyListSettings()
{
    const tMainSettings &s = m_settings;
    const QFont font(QStr(s.ListName), s.ListSize);
    for (tDiaLst *list : {m_diaLst, static_cast<tDiaLst *>(m_lmrLst)}) {
        list->setFont(font);
        tDiaLstLogic &logic = list->Logic();
        logic.SetSearchEnabled(s.LstSearch);
        logic.SetSoundColumns(true);
        logic.SetShowLimits(s.Nav.UseLstLimit > 1);
        if (s.Nav.UseLstLimit > 0) {
            logic.SetLstLimit1(s.LstLimit1);
            logic.SetLstLimit2(s.LstLimit2);
        }
    }
    tDiaLstLogic &order = m_diaLst->Logic();
    order.SetTitleFormat(s.IndentedLst ? tTitleFormat::tfIndentFullTitle : tTitleFormat::tfFullTitle);
    order.SetDoubleSlides(s.UseDblDia);
    m_applying = true;
    m_lmrLst->Browser().LoadStore();
    m_applying = false;
    m_diaLst->update();
    m_lmrLst->update();
    m_nav->RepresentDia();
}

void TMainForm::ApplyButtonSize(bool large)
{
    m_btnPanel->setFixedHeight(large ? 2 * m_designedBtnPanelHeight : m_designedBtnPanelHeight);
}

void TMainForm::SetupBtnClick()
{
    RunSetup();
}

// A slide chooser of its own for each use, freed when the function key has its item.
int TMainForm::ChooseFxxItem(const tFxxItem &current, tFxxItem &chosen)
{
    tAddOneForm chooser(m_globals, [this] { return SearchHits(); }, m_setupForm);
    UseMainSearch(chooser.LstPanel());
    // "+Szöveg" gives the key a free text, or edits the one it has, in the main window's verse editor.
    chooser.EditVerse = [this](tLiteral &item, const std::string &fontName) { return EditVerse(item, fontName); };
    const int result = chooser.Execute(nullptr, current.get(), true);
    if (result > 0) {
        std::vector<tTxListItem> rows = chooser.TakeResult();
        // The chooser may hand back the very copy it was given (an edited free text).
        chosen = rows.front().Tx == current.get() ? current : MakeFxxItem(rows.front().Tx);
        for (size_t i = 1; i < rows.size(); ++i)
            FreeItem(rows[i].Tx);
    }
    return result;
}

void TMainForm::StoreListLimits()
{
    if (m_globals.GetUseLstLimit() <= 1)
        return;
    // Both are read first: storing one applies the settings to the lists, which would put back the other.
    tDiaLst &list = m_diaLst->isHidden() ? static_cast<tDiaLst &>(*m_lmrLst) : *m_diaLst;
    const int limit1 = list.Logic().LstLimit1();
    const int limit2 = list.Logic().LstLimit2();
    m_globals.SetLstLimit1(limit1);
    m_globals.SetLstLimit2(limit2);
}

// The broker client is stopped while the dialog is open; applying the link afterwards starts it again, after OK
// and after Cancel alike.
void TMainForm::RunSetup()
{
    StoreListLimits();
    SetProgressText("Beállítás...");
    ShowProgress(0);
    if (!m_setupForm) {
        m_setupForm = new tSetupForm(m_globals, [this](int percent) { ShowProgress(percent); }, this);
        if (auto *fxx = m_setupForm->findChild<tSetupFxxPage *>("PgFxx"))
            fxx->SetSlideChooser([this](const tFxxItem &current, tFxxItem &chosen) {
                return ChooseFxxItem(current, chosen);
            });
        if (auto *internet = m_setupForm->findChild<tSetupPgMqtt *>("PgMqtt"))
            internet->SetAccounts(m_mqttAccounts);
    }
    m_setupForm->SetBroker(m_mqtt);
    if (m_portNames)
        m_setupForm->UsePortNames(*m_portNames);
    ShowProgress(25);
    if (m_setupForm->Execute()) {
        if (!m_globals.IsProjectorPc()) {
            update();
            if (!m_globals.Profil().HideMain)
                raise();
        }
        m_lmrLst->RebuildStoreTree();
    }
    UpdateInternetLink();
    ResizePreview();
    RefocusLater();
    ShowProgress(-1);
}
