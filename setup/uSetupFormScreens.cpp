/*
 * Builds two settings pages: the screens page, with four drop-down lists and four check boxes, and
 * the start and exit page, with four rows of an action box and its "Rákérdez" box. LoadSettings
 * copies the globals into the controls and StoreSettings writes them back, while the four lists
 * write only when the operator picked an entry since loading. Each load of the screens page, and
 * each change of its projection or photo list, runs ScrChange, which passes the projection list's
 * index to the rotation page. The start page packs the stored EndProg and EndAsk values into three
 * check boxes and unpacks them again.
 */
#include "setup/uSetupFormScreens.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "display/uMonitors.h"
#include "setup/uSetupFormRot.h"
#include "setup/uSetupFormTools.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One entry per monitor in index order, so a list row is the very monitor index that SetScrCtrl,
// SetScrProj and SetScrFoto store.
std::vector<std::string> MonitorDescriptions()
{
    std::vector<std::string> names;
    for (int i = 0; i < MonitorCount(); ++i)
        names.push_back(MonitorDescription(i));
    return names;
}

// Typed as int32_t so they compare directly with the stored EndProg value.
constexpr int32_t kCloseProgram = int32_t(CmdCloseProgram);
constexpr int32_t kShutdownPc = int32_t(CmdShutdownPc);

} // namespace

// ---- tSetupPgScr

tSetupPgScr::tSetupPgScr(QWidget *parent) : tSetupPage(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const std::vector<std::string> monitors = MonitorDescriptions();
    // Creates a named tChangeList, fills it (which clears its Changed flag), adds it as a labelled
    // form row and returns it so the constructor can keep the pointer.
    const auto list = [&](const char *name, const char *label, const std::vector<std::string> &items) {
        auto *combo = new tChangeList(name, this);
        combo->SetItems(items);
        form->addRow(QString::fromUtf8(label), combo);
        return combo;
    };
    m_scrCtrlLst = list("ScrCtrlLst", "Vezérlő képernyő:", monitors);
    m_scrProjLst = list("ScrProjLst", "Vetítő képernyő:", monitors);
    m_scrFotoLst = list("ScrFotoLst", "Fotó képernyő:", monitors);
    m_fotoModeLst = list("FotoModeLst", "Fotó ablak:",
                         {"Nem használatos", "Fotó és kép fájlok", "Vetített kép másolata",
                          "Ha nincs fájl, akkor a vetített kép"});
    top->addLayout(form);
    m_hideCursorCk = NamedCheckBox("HideCursorCk", "Egér kizárása a vetítési területről", this);
    m_projSyncCk = NamedCheckBox("ProjSyncCk", "Projektor szinkronizáció segítése", this);
    m_scrollLockCk = NamedCheckBox("ScrollLockCk", "Scroll Lock elrejti a főablakot", this);
    m_hideMainCk = NamedCheckBox("HideMainCk", "Főablak helyett menü", this);
    for (QCheckBox *box : {m_hideCursorCk, m_projSyncCk, m_scrollLockCk, m_hideMainCk})
        top->addWidget(box);
    top->addStretch(1);

    // currentIndexChanged also fires on the Load calls, so loading alone already refreshes the
    // preview; the photo list triggers the same call, although ScrChange reads only the projection
    // list.
    connect(m_scrProjLst, &QComboBox::currentIndexChanged, this, &tSetupPgScr::ScrChange);
    connect(m_scrFotoLst, &QComboBox::currentIndexChanged, this, &tSetupPgScr::ScrChange);
}

void tSetupPgScr::ScrChange()
{
    // The rotation page is looked up among the direct children of this page's parent; while no
    // such page exists, nothing happens.
    if (auto *rot = SiblingPage<tSetupPgRot>(this, "PgRot"))
        rot->SetProjMonitor(m_scrProjLst->currentIndex());
}

void tSetupPgScr::LoadSettings(const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    m_hideCursorCk->setChecked(vars.HideCursor);
    m_projSyncCk->setChecked(vars.SyncPoint);
    m_scrCtrlLst->Load(globals.GetScrCtrl());
    m_scrProjLst->Load(globals.GetScrProj());
    m_scrFotoLst->Load(globals.GetScrFoto());
    m_fotoModeLst->Load(vars.FotoFormUsage);
    // Called explicitly because Load may leave the index unchanged, in which case no signal fires;
    // a stored monitor the list cannot show arrives here as −1.
    ScrChange();
}

void tSetupPgScr::StoreSettings(tGlobals &globals) const
{
    // The check boxes are always written; only the lists depend on Changed.
    globals.SetHideCursor(m_hideCursorCk->isChecked());
    globals.SetSyncPoint(m_projSyncCk->isChecked());
    // A monitor that is not plugged in today keeps its place unless the operator chose another one.
    if (m_scrCtrlLst->Changed())
        globals.SetScrCtrl(m_scrCtrlLst->currentIndex());
    if (m_scrProjLst->Changed())
        globals.SetScrProj(m_scrProjLst->currentIndex());
    if (m_scrFotoLst->Changed())
        globals.SetScrFoto(m_scrFotoLst->currentIndex());
    if (m_fotoModeLst->Changed())
        globals.SetFotoFormUsage(m_fotoModeLst->currentIndex());
}

void tSetupPgScr::LoadProfil(const tProfil &profil)
{
    // These two settings come from the profile rather than the machine-wide globals.
    m_scrollLockCk->setChecked(profil.HideOnScrollLock);
    m_hideMainCk->setChecked(profil.HideMain);
}

void tSetupPgScr::StoreProfil(tProfil &profil) const
{
    profil.HideOnScrollLock = m_scrollLockCk->isChecked();
    profil.HideMain = m_hideMainCk->isChecked();
}

// ---- tSetupPgStart

tSetupPgStart::tSetupPgStart(QWidget *parent) : tSetupPage(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_endProjCk = NamedCheckBox("EndProjCk", "Kilépéskor a vetítő program leállítása", this);
    m_epAsk1Ck = NamedCheckBox("EpAsk1Ck", "Rákérdez", this);
    m_shutdownCk = NamedCheckBox("ShutdownCk", "Kilépéskor a vetítő számítógép leállítása", this);
    m_epAsk2Ck = NamedCheckBox("EpAsk2Ck", "Rákérdez", this);
    m_serialOffProjCk =
        NamedCheckBox("SerialOffProjCk", "Kilépéskor a vetítő projektor leállítása (ld. Projektor vezérlés!)", this);
    m_serialNetAskOffCk = NamedCheckBox("SerialNetAskOffCk", "Rákérdez", this);
    m_serialOnProjCk =
        NamedCheckBox("SerialOnProjCk", "Induláskor a vetítő projektor elindítása (ld. Projektor vezérlés!)", this);
    m_serialNetAskOnCk = NamedCheckBox("SerialNetAskOnCk", "Rákérdez", this);
    // Each row puts the action in column 0 and its ask box in column 1.
    const std::pair<QCheckBox *, QCheckBox *> rows[] = {{m_endProjCk, m_epAsk1Ck},
                                                        {m_shutdownCk, m_epAsk2Ck},
                                                        {m_serialOffProjCk, m_serialNetAskOffCk},
                                                        {m_serialOnProjCk, m_serialNetAskOnCk}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    top->addLayout(grid);
    // The shut-down command is kept as it is stored; it is not for editing here.
    auto *linuxCmdLbl = new QLabel("Parancs:", this);
    linuxCmdLbl->setObjectName("LinuxCmdLbl");
    m_linuxCmdEd = new QLineEdit(this);
    m_linuxCmdEd->setObjectName("LinuxCmdEd");
    linuxCmdLbl->hide();
    m_linuxCmdEd->hide();
    top->addStretch(1);
}

void tSetupPgStart::LoadSettings(const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    // Example: EndProg = kShutdownPc with EndAsk = 2 checks all four boxes; with EndAsk = 1 only
    // the second ask box is checked; kCloseProgram with EndAsk = 1 checks the first two boxes. Any
    // nonzero EndProg checks the close-program box.
    const int32_t endProg = vars.EndProg, endAsk = vars.EndAsk;
    m_endProjCk->setChecked(endProg != 0);
    m_shutdownCk->setChecked(endProg == kShutdownPc);
    m_epAsk1Ck->setChecked(endAsk == 2 || (endAsk == 1 && endProg == kCloseProgram));
    m_epAsk2Ck->setChecked(endProg == kShutdownPc && endAsk != 0);
    m_serialOffProjCk->setChecked(vars.SerialOffProj);
    m_serialOnProjCk->setChecked(vars.SerialOnProj);
    m_serialNetAskOffCk->setChecked(vars.SerialNetAsk);
    m_serialNetAskOnCk->setChecked(vars.SerialNetAskOn);
    m_linuxCmdEd->setText(QStr(vars.ShutdownCmd));
}

void tSetupPgStart::StoreSettings(tGlobals &globals) const
{
    // Shutting down the PC takes precedence over closing the program. EndAsk becomes 2 when both
    // ask boxes are checked and 1 with only the second; without the second it is 0. This mirrors
    // LoadSettings, so all four boxes checked store kShutdownPc with 2.
    if (m_shutdownCk->isChecked()) {
        globals.SetEndProg(kShutdownPc);
        globals.SetEndAsk(m_epAsk2Ck->isChecked() ? (m_epAsk1Ck->isChecked() ? 2 : 1) : 0);
    } else if (m_endProjCk->isChecked()) {
        globals.SetEndProg(kCloseProgram);
        globals.SetEndAsk(m_epAsk1Ck->isChecked() ? 1 : 0);
    } else {
        globals.SetEndProg(0);
        globals.SetEndAsk(0);
    }
    globals.SetSerialOffProj(m_serialOffProjCk->isChecked());
    globals.SetSerialOnProj(m_serialOnProjCk->isChecked());
    globals.SetSerialNetAsk(m_serialNetAskOffCk->isChecked());
    globals.SetSerialNetAskOn(m_serialNetAskOnCk->isChecked());
    // Writes the hidden edit's text back, so the loaded command is stored unchanged.
    globals.SetShutdownCmd(StdStr(m_linuxCmdEd->text()));
}
