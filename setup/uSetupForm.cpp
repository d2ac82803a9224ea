/*
 * The settings dialog: a category tree beside a stack of pages, with a profile combo and a switch
 * button above them. BuildTree makes one tree node and one stacked page for each PageDefs row, in
 * the same order, so node i in m_nodes and stack page i stand for the same category. tSetupLogic
 * holds a working copy of the profiles from Load until Store or Cancel, tracks the active,
 * starting and shown profile, and derives which pages and controls the rights allow. The form
 * moves profile data between the pages and the working copy whenever the shown profile changes,
 * and greys pages through SetControlsEnabled. Execute loads everything, runs modally with an
 * application-wide key filter, then stores or cancels.
 */
#include "setup/uSetupForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "links/uMQTT_IO.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "setup/uSelectProfil.h"
#include "setup/uSetupFormDia.h"
#include "setup/uSetupFormDisplay.h"
#include "setup/uSetupFormHardware.h"
#include "setup/uSetupFormKeys.h"
#include "setup/uSetupFormLinks.h"
#include "setup/uSetupFormProfil.h"
#include "setup/uSetupFormRot.h"
#include "setup/uSetupFormScreens.h"
#include "setup/uSetupFormStores.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

namespace {

// The category tree in tree order: caption, parent node (−1 for a top node) and the page's component name.
// A page class is plugged in by giving its row a factory.
struct tPageDef {
    const char *caption;
    // The parent is an index into this same array and must come earlier, since BuildTree looks it
    // up in the nodes already made.
    int parent;
    const char *name;
    // When empty, BuildTree stacks a plain widget in its place, so the indices stay lined up.
    std::function<tSetupPage *(tGlobals &)> create;
};

const std::array<tPageDef, SetupPageCount> &PageDefs()
{
    // Built once on first use. Rows are addressed by index as SetupPage values (PageEnabled,
    // Execute's loading order), so the order here must match those constants; the parents 0, 6 and
    // 9 are the rows "Megjelenés", "Távvezérlő és billentyű" and "Vetítés".
    static const std::array<tPageDef, SetupPageCount> defs{{
        {"Megjelenés", -1, "PgShow", [](tGlobals &g) { return new tSetupShowPage(g); }},
        {"Vetített kép", 0, "PgProj", [](tGlobals &g) { return new tSetupProjPage(g); }},
        {"Listák", 0, "PgLst", [](tGlobals &g) { return new tSetupLstPage(g); }},
        {"Funkcióbillentyűk", 0, "PgFxx", [](tGlobals &g) { return new tSetupFxxPage(g); }},
        {"Lumoraak", 0, "PgLmr", [](tGlobals &g) { return new tSetupLmrPage(g); }},
        {"Több énekrend", 0, "PgDia", [](tGlobals &g) { return new tSetupDiaPage(g); }},
        {"Távvezérlő és billentyű", -1, "PgPort", [](tGlobals &) { return new tSetupPgPort; }},
        {"Gombok és jelek", 6, "PgSign", [](tGlobals &) { return new tSetupPgSign; }},
        {"Billentyűkódok", 6, "PgKeys", [](tGlobals &g) { return new tKeysPage(g); }},
        {"Vetítés", -1, "PgMode", [](tGlobals &) { return new tSetupPgMode; }},
        {"Helyi hálózat", 9, "PgNet", [](tGlobals &) { return new tSetupPgNet; }},
        {"Internetes kapcsolat", 9, "PgMqtt", [](tGlobals &) { return new tSetupPgMqtt; }},
        {"Képernyők", 9, "PgScr", [](tGlobals &) { return new tSetupPgScr; }},
        {"Indulás és leállás", 9, "PgStart", [](tGlobals &) { return new tSetupPgStart; }},
        {"Projektor vezérlés", 9, "PgSer", [](tGlobals &g) { return new tSetupPgSer(g); }},
        {"Margók és forgatás", 9, "PgRot", [](tGlobals &) { return new tSetupPgRot; }},
        {"Profilok", -1, "PgProfil", [](tGlobals &) { return new tProfilPage; }},
    }};
    return defs;
}

// The last category chosen, kept from one opening to the next until the program ends.
int lastCategory = 0;

// Closes the settings batch however the storing ends.
class tUpdateBatch {
public:
    // EndUpdate runs in the destructor, so it is called on a normal return and when an exception
    // leaves the scope.
    explicit tUpdateBatch(tGlobals &globals) : m_globals(globals) { m_globals.BeginUpdate(); }
    ~tUpdateBatch() { m_globals.EndUpdate(); }
    tUpdateBatch(const tUpdateBatch &) = delete;
    tUpdateBatch &operator=(const tUpdateBatch &) = delete;

private:
    tGlobals &m_globals;
};

// The dynamic property that MarkPaintBox sets and KeepsItsState reads.
constexpr const char *kPaintBox = "lumoraPaintBox";

// Labels, paint boxes and scroll bars only show or move the view: they look the same on a disabled page.
bool KeepsItsState(const QWidget &w)
{
    // A widget never marked has no such property; the invalid QVariant converts to false.
    return qobject_cast<const QLabel *>(&w) || qobject_cast<const QScrollBar *>(&w) || w.property(kPaintBox).toBool();
}

// Widgets that only hold others: their controls are switched one by one, so that the labels among them keep
// their look (Qt would grey every child of a disabled container). A plain widget without children draws itself.
bool IsContainer(const QWidget &w)
{
    // A widget with no widget children is a leaf control and is switched itself.
    if (!w.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        return false;
    // The exact class name is compared, so a subclass with its own Q_OBJECT, such as a page or an
    // input control, is switched as one control even when it has children.
    const char *kind = w.metaObject()->className();
    for (const char *container : {"QWidget", "QFrame", "QGroupBox", "QScrollArea", "QStackedWidget", "QTabWidget"})
        if (std::strcmp(kind, container) == 0)
            return true;
    return false;
}

void SetControlsEnabled(QWidget &container, bool on)
{
    // children() gives only direct children; nesting is handled by recursing into containers.
    for (QObject *child : container.children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows, such as dialogs parented to the page, are left alone, and so are the
        // widgets that only show the view.
        if (!w || w->isWindow() || KeepsItsState(*w))
            continue;
        if (IsContainer(*w))
            SetControlsEnabled(*w, on);
        else
            w->setEnabled(on);
    }
}

} // namespace

// ---- tSetupPage

void tSetupPage::SetRightsEnabled(bool on)
{
    // With no change the tree is not walked again, so a control switched on its own since then
    // (EnableControl) keeps its state.
    if (on == m_rightsEnabled)
        return;
    m_rightsEnabled = on;
    SetControlsEnabled(*this, on);
}

void MarkPaintBox(QWidget &widget)
{
    widget.setProperty(kPaintBox, true);
}

void EnableControl(QWidget *control, bool on)
{
    if (!control)
        return;
    // Walks up to the nearest enclosing page. Example: on = true on a page whose rights are off
    // gives setEnabled(false); with no page above, on is used as given.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
        if (const auto *page = qobject_cast<const tSetupPage *>(w)) {
            on = on && page->RightsEnabled();
            break;
        }
    control->setEnabled(on);
}

// ---- tSetupLogic

void tSetupLogic::Load()
{
    m_working.clear();
    const int n = m_globals.ProfilCount();
    for (int i = 0; i < n; ++i) {
        m_working.push_back(m_globals.GetProfil(i));
        for (tFxxItem &item : m_working.back().Fxx)
            item = CloneFxxItem(item);
    }
    // ProfilIndex can be negative (CurrentRights tests for it); it is clamped to 0, e.g. -1
    // becomes 0.
    m_activeIndex = std::max(m_globals.ProfilIndex(), 0);
    // The active profile at opening is kept so UpdateProfilChanged can tell a switch, and the
    // shown profile starts as the active one.
    m_startActiveIndex = m_activeIndex;
    m_shownIndex = m_activeIndex;
    m_startProfilIndex = m_globals.StartProfilIndex();
    m_login = {};
    if (m_broker) {
        // The broker's login and connected state are kept for Cancel to put back; the broker is
        // stopped while the dialog is open.
        m_login = {m_broker->UserName, m_broker->Password, m_broker->Channel, m_broker->Connected()};
        m_broker->Stop();
    }
    // Remembering starts ticked only when the broker has a user and the settings already hold a
    // stored one.
    m_rememberLogin = !m_login.User.empty() && !m_globals.GetMqttU().empty();
}

void tSetupLogic::Store(const std::function<void(tGlobals &)> &storeSettings)
{
    // The working array is released on every way out; the stored profiles hold their own references to the
    // function-key items, so nothing is freed twice and no item is looked into while the batch is open.
    const tProfiles working = std::move(m_working);
    // A moved-from vector is only valid but unspecified, so it is cleared explicitly.
    m_working.clear();
    // The batch closes when Store returns, after the save below has run.
    const tUpdateBatch batch(m_globals);
    if (storeSettings)
        storeSettings(m_globals);
    // The profile count is set first, then each profile is set by its index.
    m_globals.SetProfilCount(int(working.size()));
    m_globals.SetProfilIndex(m_activeIndex);
    for (int i = 0; i < int(working.size()); ++i)
        m_globals.SetProfil(i, working[size_t(i)]);
    m_globals.SetStartProfilIndex(m_startProfilIndex);
    // The login to remember is set before the save, so that this save already writes it.
    if (m_broker) {
        const auto remembered = [this](const std::string &value) {
            // Without remembering, an empty string is stored, replacing whatever login was kept
            // before.
            return m_rememberLogin ? tGlobals::ScrambleStr(value) : std::string();
        };
        m_globals.SetMqttU(remembered(m_broker->UserName));
        m_globals.SetMqttP(remembered(m_broker->Password));
        m_globals.SetMqttC(remembered(m_broker->Channel));
    }
    // A copy started as a projector PC writes nothing, whichever role the dialog chose for the run.
    m_globals.SaveToRegistryOrReport();
}

void tSetupLogic::Cancel()
{
    // The edited profiles are dropped and the broker gets back the user, password and channel it
    // had at Load.
    m_working.clear();
    if (!m_broker)
        return;
    m_broker->UserName = m_login.User;
    m_broker->Password = m_login.Password;
    m_broker->Channel = m_login.Channel;
}

uint32_t tSetupLogic::CurrentRights() const
{
    const tProfiles &profiles = m_globals.Profiles();
    const int index = m_globals.ProfilIndex();
    // Rights come from the stored settings, not the working copy, so a switch made in the dialog
    // does not change them before Store.
    if (index >= 0)
        return m_globals.Profil().Flags;
    // With no active index, profile 0's flags are used; with no profiles at all, no rights.
    return profiles.empty() ? 0 : profiles[0].Flags;
}

bool tSetupLogic::PageEnabled(int page) const
{
    const uint32_t r = CurrentRights();
    switch (page) {
    case SetupPage::Show:
    case SetupPage::Proj:
    case SetupPage::Lst:
    case SetupPage::Fxx:
    case SetupPage::Lmr:
        // Example: OwnSettings without OtherProfiles enables these pages only while the shown
        // profile is the active one; showing another profile greys them.
        return (r & ProfilRight::OwnSettings) &&
               ((r & ProfilRight::OtherProfiles) || m_shownIndex == m_activeIndex);
    case SetupPage::Port:
    case SetupPage::Sign:
    case SetupPage::Keys:
    case SetupPage::Mode:
    case SetupPage::Net:
    case SetupPage::Ser:
    case SetupPage::Rot:
        return r & ProfilRight::Hardware;
    case SetupPage::Profil:
        return r & ProfilRight::ManageProfiles;
    default:
        return true; // the song-order tabs, the internet link, the screens and the start page stay usable
    }
}

bool tSetupLogic::ProfilLstEnabled() const
{
    // Either right enables the combo, so OtherProfiles alone lets another profile be viewed and
    // edited, while only SwitchProfile makes it active (SwitchBtnEnabled).
    return CurrentRights() & (ProfilRight::SwitchProfile | ProfilRight::OtherProfiles);
}

bool tSetupLogic::SwitchBtnEnabled() const
{
    return CurrentRights() & ProfilRight::SwitchProfile;
}

std::string tSetupLogic::Caption() const
{
    // After Store or Cancel the working copy is empty, and the caption then ends with an empty
    // name.
    const std::string name =
        m_activeIndex < int(m_working.size()) ? m_working[size_t(m_activeIndex)].Name : std::string();
    return "Beállítások \u2013 " + name;
}

// ---- tSetupForm

tSetupForm::tSetupForm(tGlobals &globals, std::function<void(int)> progress, QWidget *parent)
    : QDialog(parent), m_globals(globals), m_progress(std::move(progress)), m_logic(globals)
{
    setObjectName("SetupForm");
    setWindowTitle("Beállítások");
    if (parent)
        move(parent->pos());

    auto *top = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    m_categLst = new QTreeWidget(this);
    m_categLst->setObjectName("CategLst");
    m_categLst->setHeaderHidden(true);
    m_categLst->setRootIsDecorated(true);
    m_categLst->setMaximumWidth(220);
    body->addWidget(m_categLst);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto *bar = new QHBoxLayout;
    right->addLayout(bar);
    auto *label1 = new QLabel("&Aktuális profil:", this);
    label1->setObjectName("Label1");
    bar->addWidget(label1);
    m_profilLst = new QComboBox(this);
    m_profilLst->setObjectName("ProfilLst");
    label1->setBuddy(m_profilLst);
    bar->addWidget(m_profilLst, 1);
    m_switchBtn = new QPushButton("&Átvált", this);
    m_switchBtn->setObjectName("SwitchBtn");
    bar->addWidget(m_switchBtn);

    m_profilChangedGrp = new QWidget(this);
    m_profilChangedGrp->setObjectName("ProfilChangedGrp");
    auto *notice = new QHBoxLayout(m_profilChangedGrp);
    auto *picture = new QLabel(m_profilChangedGrp);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    notice->addWidget(picture);
    m_profilChangedLbl = new QLabel(m_profilChangedGrp);
    m_profilChangedLbl->setObjectName("ProfilChangedLbl");
    m_profilChangedLbl->setWordWrap(true);
    notice->addWidget(m_profilChangedLbl, 1);
    m_profilChangedGrp->hide();
    right->addWidget(m_profilChangedGrp);

    m_pgFrm = new QStackedWidget(this);
    m_pgFrm->setObjectName("PgFrm");
    right->addWidget(m_pgFrm, 1);
    BuildTree();

    const tDialogButtons buttons = CreateDialogButtons(*this, "Mégsem");
    top->addLayout(buttons.Row);
    connect(buttons.OkBtn, &QPushButton::clicked, this, &tSetupForm::OkBtnClick);
    connect(m_categLst, &QTreeWidget::currentItemChanged, this, &tSetupForm::CategLstClick);
    connect(m_profilLst, &QComboBox::activated, this, &tSetupForm::ProfilLstChange);
    connect(m_switchBtn, &QPushButton::clicked, this, &tSetupForm::SwitchBtnClick);

    // Reopens on the category chosen last; node and page share the index.
    m_categLst->setCurrentItem(m_nodes[size_t(lastCategory)]);
    m_pgFrm->setCurrentIndex(lastCategory);
    resize(820, 560);
}

tSetupForm::~tSetupForm() = default;

void tSetupForm::BuildTree()
{
    for (const tPageDef &def : PageDefs()) {
        // The parent's node must already be in m_nodes, which holds because parents precede their
        // children in PageDefs.
        auto *node = def.parent < 0 ? new QTreeWidgetItem(m_categLst) : new QTreeWidgetItem(m_nodes[size_t(def.parent)]);
        node->setText(0, QString::fromUtf8(def.caption));
        m_nodes.push_back(node);
        // A row without a factory still gets a named placeholder in the stack, so stack page i
        // stays category i; only real pages are attached to the form.
        tSetupPage *page = def.create ? def.create(m_globals) : nullptr;
        QWidget *shown = page ? static_cast<QWidget *>(page) : new QWidget;
        shown->setObjectName(def.name);
        m_pgFrm->addWidget(shown);
        if (page)
            page->Attach(*this);
    }
    m_categLst->expandAll();
}

void tSetupForm::ForEachPage(const std::function<void(tSetupPage &)> &fn) const
{
    for (int i = 0; i < m_pgFrm->count(); ++i)
        if (auto *page = qobject_cast<tSetupPage *>(m_pgFrm->widget(i)))
            fn(*page);
}

void tSetupForm::UsePortNames(const tSerialPortNames &names)
{
    // Pages are found by the object names set from PageDefs, among the stack's direct children; a
    // missing page is skipped.
    if (auto *port = m_pgFrm->findChild<tSetupPgPort *>("PgPort", Qt::FindDirectChildrenOnly))
        port->UsePortNames(names);
    if (auto *ser = m_pgFrm->findChild<tSetupPgSer *>("PgSer", Qt::FindDirectChildrenOnly))
        ser->UsePortNames(names);
}

bool tSetupForm::Execute()
{
    // Tolerates an empty progress callback.
    const auto progress = [this](int percent) {
        if (m_progress)
            m_progress(percent);
    };
    m_loading = true;
    progress(30);
    m_logic.Load();
    m_profilLst->clear();
    const int n = int(m_logic.Working().size());
    for (int i = 0; i < n; ++i) {
        // The division is integer. Example: with 4 profiles, progress goes 35, 47, 60, 72; n is at
        // least 1 inside the loop.
        progress(35 + 50 * i / n);
        m_profilLst->addItem(QString::fromStdString(m_logic.Working()[size_t(i)].Name));
    }
    m_profilChangedGrp->hide();
    progress(85);
    UpdateCaption();
    progress(90);
    // Also sets the shown index and applies the rights for the active profile before the
    // machine-wide settings load.
    LoadProfil(m_logic.ActiveIndex());
    // A programmatic setCurrentIndex does not emit activated, so ProfilLstChange does not fire
    // here.
    m_profilLst->setCurrentIndex(m_logic.ActiveIndex());
    // The machine-wide controls: the screens page's boxes, the button interface and the margins first, the key
    // bindings last.
    const auto load = [this](int page) {
        if (auto *p = qobject_cast<tSetupPage *>(m_pgFrm->widget(page)))
            p->LoadSettings(m_globals);
    };
    const int first[] = {SetupPage::Scr, SetupPage::Port, SetupPage::Sign, SetupPage::Rot};
    progress(92);
    for (int page : first)
        load(page);
    progress(94);
    // Every page outside the first group and other than Keys is loaded here, so each page is
    // loaded exactly once.
    for (int page = 0; page < SetupPageCount; ++page)
        if (page != SetupPage::Keys && std::find(std::begin(first), std::end(first), page) == std::end(first))
            load(page);
    progress(97);
    load(SetupPage::Keys);
    progress(100);
    m_loading = false;

    // Installed on the whole application so that Up and Down reach eventFilter before the focused
    // control; removed as soon as the modal run ends.
    qApp->installEventFilter(this);
    const bool ok = RunDialog(*this) == QDialog::Accepted;
    qApp->removeEventFilter(this);
    // currentIndex() is -1 for an empty stack; it is clamped to 0.
    lastCategory = std::max(0, m_pgFrm->currentIndex());
    if (ok)
        m_logic.Store([this](tGlobals &globals) { ForEachPage([&](tSetupPage &page) { page.StoreSettings(globals); }); });
    else
        m_logic.Cancel();
    return ok;
}

void tSetupForm::OkBtnClick()
{
    // The shown profile's edits go into the working copy before any check, so a failed check does
    // not lose them.
    StoreProfil(m_logic.ShownIndex());
    for (int i = 0; i < m_pgFrm->count(); ++i)
        if (auto *page = qobject_cast<tSetupPage *>(m_pgFrm->widget(i)); page && !page->OkCheck())
            return;
    if (!CheckNetModes())
        return;
    accept();
}

// The local link, the internet link and the role must fit together; each warning offers the mend, and Cancel
// goes back to the dialog.
bool tSetupForm::CheckNetModes()
{
    auto *mode = m_pgFrm->findChild<tSetupPgMode *>("PgMode", Qt::FindDirectChildrenOnly);
    auto *net = m_pgFrm->findChild<tSetupPgNet *>("PgNet", Qt::FindDirectChildrenOnly);
    auto *internet = m_pgFrm->findChild<tSetupPgMqtt *>("PgMqtt", Qt::FindDirectChildrenOnly);
    // Without all three pages there is nothing to compare, and OK goes on.
    if (!mode || !net || !internet)
        return true;
    if (net->NetIpChecked() && !net->IsNetAddressSet()) {
        m_pgFrm->setCurrentWidget(net);
        if (WarningBox("Helyi hálózat TCP/IP nincs beállítva, nem fog működni!", MsgButtons::OkCancel) != MsgResult::Ok)
            return false;
        // OK takes the offered mend (CheckNetNo) and the checks go on; Cancel returned above.
        net->CheckNetNo();
    }
    const auto ask = [](const char *text) { return WarningBox(text, MsgButtons::YesNoCancel); };
    const int state = internet->State();
    // Yes changes the role to projector, No keeps the settings as they are and goes on, and Cancel
    // returns to the dialog.
    if (mode->Mode() != PcRole::Projector && state == tSetupPgMqtt::Receiver) {
        const int answer = ask("Internetes fogadás van beállítva, ez csak /VETITO módban működik!\r"
                               "Átálljunk vetítési módra?");
        if (answer == MsgResult::Cancel)
            return false;
        if (answer == MsgResult::Yes)
            mode->SetMode(PcRole::Projector);
    }
    // The checks below apply only to the projector role.
    if (mode->Mode() != PcRole::Projector)
        return true;
    // Starts as No, so when none of the three cases applies the result is true; at most one case
    // asks.
    int answer = MsgResult::No;
    if (internet->IsMqttSender()) {
        answer = ask("/VETITO mód és internetes küldés van beállítva, a küldés nem fog működni!\r"
                     "Kilépjünk a vetítési módból?");
        if (answer == MsgResult::Yes)
            mode->SetMode(PcRole::StandAlone);
    } else if (state == tSetupPgMqtt::Receiver && !net->NetNoChecked()) {
        answer = ask("Ha egyszerre van helyi hálózat és internetes fogadás beállítva, csak a helyi működik.\r"
                     "Kikapcsoljuk a helyi hálót?");
        if (answer == MsgResult::Yes)
            net->CheckNetNo();
    } else if (state == tSetupPgMqtt::LoggedOut && net->NetNoChecked()) {
        answer = ask("/VETITO módban nincs se helyi hálózat, se internetes kapcsolat!\rKilépjünk a vetítési módból?");
        if (answer == MsgResult::Yes)
            mode->SetMode(PcRole::StandAlone);
    }
    // Only Cancel keeps the dialog open; No accepts the settings unchanged.
    return answer != MsgResult::Cancel;
}

void tSetupForm::CategLstClick()
{
    // A current item not among the nodes (such as none) changes nothing.
    const auto at = std::find(m_nodes.begin(), m_nodes.end(), m_categLst->currentItem());
    if (at != m_nodes.end())
        m_pgFrm->setCurrentIndex(int(at - m_nodes.begin()));
}

void tSetupForm::LoadProfil(int i)
{
    // An index outside the working copy, such as -1, is ignored.
    if (i < 0 || i >= int(m_logic.Working().size()))
        return;
    // The shown index is set before the pages load, so PageEnabled in ApplyRights compares the new
    // one.
    m_logic.SetShownIndex(i);
    const tProfil &profil = m_logic.Working()[size_t(i)];
    ForEachPage([&](tSetupPage &page) { page.LoadProfil(profil); });
    // Page enabling depends on whether the shown profile is the active one, so the rights are
    // applied again after every load.
    ApplyRights();
}

void tSetupForm::StoreProfil(int i)
{
    if (i < 0 || i >= int(m_logic.Working().size()))
        return;
    tProfil &profil = m_logic.Working()[size_t(i)];
    ForEachPage([&](tSetupPage &page) { page.StoreProfil(profil); });
}

void tSetupForm::ApplyRights()
{
    for (int page = 0; page < SetupPageCount; ++page)
        if (auto *p = qobject_cast<tSetupPage *>(m_pgFrm->widget(page)))
            p->SetRightsEnabled(m_logic.PageEnabled(page));
    // After all pages: a control may follow one on another page (the upper buttons follow the port type).
    ForEachPage([](tSetupPage &page) {
        if (page.RightsEnabled())
            page.FollowControls();
    });
    m_profilLst->setEnabled(m_logic.ProfilLstEnabled());
    m_switchBtn->setEnabled(m_logic.SwitchBtnEnabled());
}

void tSetupForm::ProfilLstChange(int index)
{
    // The edits of the profile shown until now are stored before the chosen one is loaded;
    // otherwise they would be overwritten.
    StoreProfil(m_logic.ShownIndex());
    LoadProfil(index);
}

void tSetupForm::SwitchBtnClick()
{
    const int shown = m_logic.ShownIndex();
    // Switching to the profile already active does nothing, and a cancelled password prompt leaves
    // the active profile unchanged.
    if (shown == m_logic.ActiveIndex() || !CheckProfilPsw(m_logic.Working()[size_t(shown)]))
        return;
    // Only the logic's active index changes; the stored settings get it at Store.
    m_logic.SetActiveIndex(shown);
    UpdateCaption();
    UpdateProfilChanged();
    ApplyRights();
}

void tSetupForm::UpdateProfilChanged()
{
    const int active = m_logic.ActiveIndex();
    // The combo's items were filled from the working copy's names in Execute, so row active shows
    // that profile's name.
    m_profilChangedLbl->setText("Rögzítés után \"" + m_profilLst->itemText(active) + "\" lesz az aktív profil!");
    // The notice shows only while the active profile differs from the one at opening; switching
    // back hides it.
    m_profilChangedGrp->setVisible(active != m_logic.StartActiveIndex());
}

void tSetupForm::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(m_logic.Caption()));
}

bool tSetupForm::StepCategory(int delta)
{
    const auto at = std::find(m_nodes.begin(), m_nodes.end(), m_categLst->currentItem());
    const int next = int(at - m_nodes.begin()) + delta;
    // At the first or last node, or with no current node, false is returned so the key reaches the
    // control. Nodes are in PageDefs order, so Down from a branch's last child goes on to the next
    // top node.
    if (at == m_nodes.end() || next < 0 || next >= int(m_nodes.size()))
        return false;
    QTreeWidgetItem *node = m_nodes[size_t(next)];
    // A node in a collapsed branch cannot be current: its branch opens.
    for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    m_categLst->setCurrentItem(node);
    return true;
}

// The dialog sees Up and Down before its controls: they walk the category tree, except in a multi-line text
// (the projector scripts), where they move the caret.
bool tSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    // Other events, and keys that arrive while the dialog is hidden, pass on.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    // A key an unhandling child passes up reaches the filter again through its parents: act on the first only.
    if (!widget || widget != (focus ? focus : this) || (widget != this && !isAncestorOf(widget)))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // A modified arrow key is left to the control.
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
        return false;
    if (qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus))
        return false;
    // The key is consumed only when the tree actually moved.
    return StepCategory(key->key() == Qt::Key_Up ? -1 : 1);
}
