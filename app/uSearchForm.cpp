/*
 * Builds and runs the song search dialog. The widgets are read into a query, which is tidied and
 * written back, and that query goes to the store search. The search's progress callback keeps the
 * window responsive and lets Cancel stop it. Hits collect in m_hits and the list shows them; when
 * the dialog ends, Execute turns the closing button into the caller's kept list. m_searching is
 * shared by most methods: while it is set, closing is refused, controls stay disabled and the
 * boxes a "között" pair fixes stay off.
 */
#include "app/uSearchForm.h"

#include "core/uControlBase.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "platform/gui/uDialogRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QButtonGroup>

namespace {

// Auto-default is off so that Enter goes to the default button FocusEntered chooses, not to
// whichever push button holds the focus.
QPushButton *Button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QStr(caption), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QRadioButton *Radio(QWidget *parent, const QString &name, const char *caption)
{
    auto *r = new QRadioButton(QStr(caption), parent);
    r->setObjectName(name);
    return r;
}

// The layout's margins are zeroed so the panel adds no space of its own around its widgets.
QFrame *Panel(QWidget *parent, const char *name, QLayout *layout)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    layout->setContentsMargins(0, 0, 0, 0);
    panel->setLayout(layout);
    return panel;
}

} // namespace

tSearchForm::tSearchForm(const tKotetList &stores, std::vector<int32_t> lmrFlags, QWidget *parent)
    : QDialog(parent)
    , m_stores(stores)
    , m_lmrFlags(std::move(lmrFlags))
{
    setObjectName("SearchForm");
    setWindowTitle(QStr("Énekek keresése"));
    auto *left = new QVBoxLayout;
    auto *termsLbl = new QLabel(QStr("Keresési &feltételek:"), this);
    left->addWidget(termsLbl);
    for (int i = 0; i < 4; ++i) {
        m_search[i] = new QLineEdit(this);
        m_search[i]->setObjectName(QString("Search%1Ed").arg(i + 1));
        m_word[i] = new QCheckBox(QStr("Teljes szó"), this);
        m_word[i]->setObjectName(QString("Word%1Ck").arg(i + 1));
        m_case[i] = new QCheckBox(QStr("Kis/nagybetű külön"), this);
        m_case[i]->setObjectName(QString("Case%1Ck").arg(i + 1));
    }
    // Each of the three joins gets its own exclusive button group. Only the first and third (p 0
    // and 2) join a pair and get "között"; p / 2 stores them at m_between[0] and m_between[1].
    for (int p = 0; p < 3; ++p) {
        auto *group = new QButtonGroup(this);
        m_and[p] = Radio(this, QString("And%1Btn").arg(p + 1), "és");
        m_or[p] = Radio(this, QString("Or%1Btn").arg(p + 1), "vagy");
        group->addButton(m_and[p]);
        group->addButton(m_or[p]);
        if (p != 1) {
            m_between[p / 2] = Radio(this, QString("Between%1Btn").arg(p + 1), "között");
            group->addButton(m_between[p / 2]);
            connect(m_between[p / 2], &QRadioButton::toggled, this, &tSearchForm::ApplyBetween);
        }
    }
    // The pairs' first case boxes (m_case[0], m_case[2]) rerun ApplyBetween, so a "között" pair's
    // second case box follows its first.
    for (int p = 0; p < 2; ++p)
        connect(m_case[2 * p], &QCheckBox::toggled, this, &tSearchForm::ApplyBetween);
    m_searchBtn = Button(this, "SearchBtn", "&Keress!");
    m_clrBtn = Button(this, "ClrBtn", "Kez&djük újra!");
    m_more1 = Button(this, "More1Btn", "Több >>");
    m_less1 = Button(this, "Less1Btn", "<< Kevesebb");
    m_more2 = Button(this, "More2Btn", "Több >>");
    m_less2 = Button(this, "Less2Btn", "<< Kevesebb");
    m_cancelBtn = Button(this, "CancelBtn", "Még&sem");
    m_showBtn = Button(this, "ShowBtn", "&Megjelenítés");
    m_listBtn = Button(this, "ListBtn", "&Listába");
    m_delLstBtn = Button(this, "DelLstBtn", "Lista tö&rlése");
    m_percentLbl = new QLabel(this);
    m_percentLbl->setObjectName("PercentLbl");
    m_findLst = new tDiaLst(this);
    auto *findLayout = new QVBoxLayout;
    findLayout->addWidget(m_findLst);
    m_findPanel = Panel(this, "FindPanel", findLayout);
    m_findPanel->setFrameShape(QFrame::StyledPanel);
    tDiaLstLogic &hitList = m_findLst->Logic();
    // Hits come from many songs and stores: each row names its store and song in full; they are verses to choose,
    // never shown in pairs.
    hitList.SetTitleFormat(tTitleFormat::tfIndentFullTitle);
    hitList.SetDoubleSlides(false);
    // A title wider than the monitor allows is scrolled to, not cut.
    hitList.SetSideScroll(true);

    auto addTerm = [&](int i) {
        left->addWidget(m_search[i]);
        auto *row = new QHBoxLayout;
        row->addWidget(m_word[i]);
        row->addWidget(m_case[i]);
        left->addLayout(row);
    };
    auto addRadios = [&](int p) {
        auto *row = new QHBoxLayout;
        row->addWidget(m_and[p]);
        row->addWidget(m_or[p]);
        if (p != 1)
            row->addWidget(m_between[p / 2]);
        left->addLayout(row);
    };
    // The column holds term 1, join 1, term 2, the more/less row, the middle join, term 3, join 3,
    // term 4 and the last less button; SetMode hides what the mode does not use.
    addTerm(0);
    addRadios(0);
    addTerm(1);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(m_more1);
    row1->addWidget(m_less1);
    row1->addWidget(m_more2);
    left->addLayout(row1);
    addRadios(1);
    addTerm(2);
    addRadios(2);
    addTerm(3);
    left->addWidget(m_less2);
    left->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_searchBtn);
    buttons->addWidget(m_clrBtn);
    buttons->addWidget(m_cancelBtn);
    left->addLayout(buttons);
    auto *right = new QVBoxLayout;
    auto *hitsLbl = new QLabel(QStr("&Találatok:"), this);
    hitsLbl->setBuddy(m_findLst->Surface());
    termsLbl->setBuddy(m_search[0]);
    right->addWidget(hitsLbl);
    right->addWidget(m_findPanel, 1);
    right->addWidget(m_percentLbl);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addWidget(m_showBtn);
    rightButtons->addWidget(m_listBtn);
    rightButtons->addWidget(m_delLstBtn);
    right->addLayout(rightButtons);
    // The panels decide the default button: Enter searches while the operator is at the terms and keeps the list
    // while he is at the hits.
    m_leftPanel = Panel(this, "LeftPanel", left);
    m_rightPanel = Panel(this, "RightPanel", right);
    auto *main = new QHBoxLayout(this);
    main->addWidget(m_leftPanel);
    main->addWidget(m_rightPanel, 1);
    // focusChanged is application-wide. The dialog as context object ends the connection with it,
    // and FocusEntered sorts the widgets by panel.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { FocusEntered(now); });

    connect(m_searchBtn, &QPushButton::clicked, this, &tSearchForm::SearchBtnClick);
    connect(m_clrBtn, &QPushButton::clicked, this, &tSearchForm::ClrBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &tSearchForm::CancelBtnClick);
    // Mode 0 shows one term, mode 1 two, mode 2 all four; each less/more button steps one mode.
    connect(m_less1, &QPushButton::clicked, this, [this] { SetMode(0); });
    connect(m_more1, &QPushButton::clicked, this, [this] { SetMode(1); });
    connect(m_less2, &QPushButton::clicked, this, [this] { SetMode(1); });
    connect(m_more2, &QPushButton::clicked, this, [this] { SetMode(2); });
    connect(m_showBtn, &QPushButton::clicked, this, [this] { done(ShowOne); });
    connect(m_listBtn, &QPushButton::clicked, this, [this] { done(ListKept); });
    connect(m_delLstBtn, &QPushButton::clicked, this, [this] { done(NoList); });
    m_findLst->OnDblClick = [this] { done(ShowOne); };
    // The defaults and mode 0 are set before the first size is worked out, so the size hint is
    // that of the one-term form.
    ClrBtnClick();
    resize(FirstSize());
}

// Room for a long hit whole (the store's short name, a long song title, the verse's name and its first line) and
// for a good many of them, in the list font, within the monitor.
QSize tSearchForm::FirstSize() const
{
    constexpr int kHitChars = 100;
    constexpr int kHitRows = 20;
    const QFontMetrics metrics(m_findLst->font());
    const int frame = 2 * m_findPanel->frameWidth();
    const QSize hitRoom(metrics.averageCharWidth() * kHitChars + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                            frame,
                        metrics.lineSpacing() * kHitRows + frame);
    // Only a shortfall is added: with an average character width of 7, a 16-pixel scroll bar and a
    // 2-pixel frame the hits want 718 pixels. A panel hint of 500 adds 218, while a hint over 718
    // adds nothing.
    QSize first = sizeHint() + (hitRoom - m_findPanel->sizeHint()).expandedTo(QSize(0, 0));
    // The frame a window manager puts around the dialog is known once it has been shown.
    const QSize decoration = frameGeometry().size() - size();
    if (const QScreen *monitor = screen())
        first = first.boundedTo(monitor->availableGeometry().size() - decoration);
    return first;
}

void tSearchForm::SetListFont(const QFont &font)
{
    // The comparison is made before setFont, against the font the list had.
    const bool changed = font != m_findLst->font();
    m_findLst->setFont(font);
    // The dialog keeps a size the operator gave it while the font stays; another font wants the room of a first
    // opening in it (without a window manager nobody could make the dialog larger).
    if (!m_opened || changed)
        resize(FirstSize());
}

int tSearchForm::Execute(tSearchHits &searchHits)
{
    // From here on SetListFont keeps the size the operator gives the dialog.
    m_opened = true;
    m_searchBtn->setDefault(true);
    m_percentLbl->clear();
    m_search[0]->setFocus();
    // The kept list is copied, so searchHits is left as it came until the dialog ends.
    m_hits = searchHits ? *searchHits : std::vector<tVersszak *>{};
    ShowHits();
    m_keptList = searchHits != nullptr;
    m_delLstBtn->setEnabled(m_keptList);
    // The verses' folded texts are made or brought up to date while the operator types the terms.
    m_texts.StartUpdate(m_stores, m_lmrFlags, DefaultSearchWorkers());
    int result = RunDialog(*this);
    // Joining the background fold here means no thread still reads the stores or m_texts after
    // Execute returns.
    m_texts.Wait();
    // Cancelled leaves searchHits untouched. With hits [a, b, c] and row 1 current, ShowOne keeps
    // [b]. No current row, or ListKept without hits, gives an empty vector, so searchHits becomes
    // null and the result is NoList.
    if (result == NoList) {
        searchHits.reset();
    } else if (result != Cancelled) {
        auto kept = std::make_unique<std::vector<tVersszak *>>();
        const int current = m_findLst->Logic().ItemIndex();
        if (result == ListKept)
            *kept = m_hits;
        else if (result == ShowOne && current >= 0 && current < static_cast<int>(m_hits.size()))
            kept->push_back(m_hits[static_cast<size_t>(current)]);
        searchHits = kept->empty() ? nullptr : std::move(kept);
        if (!searchHits)
            result = NoList;
    }
    // Cleared so that neither m_hits nor the list holds verse pointers between runs.
    m_hits.clear();
    ShowHits();
    return result;
}

void tSearchForm::SetMode(int mode)
{
    m_mode = mode;
    for (int i = 0; i < 4; ++i) {
        // Mode 0 shows 1 term, 1 shows 2 and any other 4; join 1 appears from mode 1, the other
        // two from mode 2.
        const bool shown = i < (mode == 0 ? 1 : mode == 1 ? 2 : 4);
        m_search[i]->setVisible(shown);
        m_word[i]->setVisible(shown);
        m_case[i]->setVisible(shown);
    }
    for (int p = 0; p < 3; ++p) {
        const bool shown = mode >= (p == 0 ? 1 : 2);
        m_and[p]->setVisible(shown);
        m_or[p]->setVisible(shown);
        if (p != 1)
            m_between[p / 2]->setVisible(shown);
    }
    m_more1->setVisible(mode == 0);
    m_less1->setVisible(mode == 1);
    m_more2->setVisible(mode == 1);
    m_less2->setVisible(mode == 2);
    // The window grows when the terms need room, and keeps a size the operator gave it.
    resize(size().expandedTo(sizeHint()));
}

// "között" compares whole words with one case option: the pair's boxes follow the first term's.
void tSearchForm::ApplyBetween()
{
    // Runs on every toggle, checked or not. Leaving "között" enables the boxes again, which stay
    // as they were set; while m_searching they all stay disabled.
    for (int p = 0; p < 2; ++p) {
        const bool between = m_between[p]->isChecked();
        for (int i = 2 * p; i < 2 * p + 2; ++i) {
            if (between)
                m_word[i]->setChecked(true);
            m_word[i]->setEnabled(!between && !m_searching);
        }
        if (between)
            m_case[2 * p + 1]->setChecked(m_case[2 * p]->isChecked());
        m_case[2 * p + 1]->setEnabled(!between && !m_searching);
    }
}

tSearchQuery tSearchForm::ReadQuery() const
{
    tSearchQuery q;
    for (size_t i = 0; i < 4; ++i)
        q.Terms[i] = {StdStr(m_search[i]->text()), m_word[i]->isChecked(), m_case[i]->isChecked()};
    // The middle join has no "között" button, so it reads as Between only when neither és nor vagy
    // is checked.
    auto op = [this](int p) {
        return m_and[p]->isChecked() ? tSearchJoin::And
               : m_or[p]->isChecked() ? tSearchJoin::Or
                                      : tSearchJoin::Between;
    };
    q.Pair1 = op(0);
    q.Between = op(1);
    q.Pair2 = op(2);
    q.Mode = m_mode;
    return q;
}

void tSearchForm::WriteQuery(const tSearchQuery &q)
{
    for (size_t i = 0; i < 4; ++i) {
        m_search[i]->setText(QStr(q.Terms[i].Text));
        m_word[i]->setChecked(q.Terms[i].Word);
        m_case[i]->setChecked(q.Terms[i].Case);
    }
    // Only the first and third joins can show "között"; for the middle one any value but And
    // checks vagy.
    const tSearchJoin ops[3] = {q.Pair1, q.Between, q.Pair2};
    for (int p = 0; p < 3; ++p) {
        if (ops[p] == tSearchJoin::Between && p != 1)
            m_between[p / 2]->setChecked(true);
        else
            (ops[p] == tSearchJoin::And ? m_and[p] : m_or[p])->setChecked(true);
    }
}

void tSearchForm::SearchBtnClick()
{
    tSearchQuery query = ReadQuery();
    // The tidied query is written back so the form shows what is searched. If only term 2 is
    // given, it moves to term 1 and join 1 becomes és. The result is false when every term is
    // empty.
    const bool given = TidySearchQuery(query);
    WriteQuery(query);
    if (!given) {
        m_search[0]->setFocus();
        ErrorBox("Semmit nem adott meg!?");
        return;
    }
    m_hits.clear();
    ShowHits();
    m_searching = true;
    SetControlsEnabled(false);
    m_findLst->Logic().BeginUpdate(); // drawn once, with all its hits, when the search ends
    const tSearchMatcher matcher(query);
    // At 45 percent the label reads nine bars and "45%". processEvents lets Cancel, Escape and
    // closing arrive mid-search. Returning false stops the search, keeping the hits of the songs
    // before the stop.
    SearchStores(m_stores, m_lmrFlags, matcher, m_hits, [this](int percent) {
        m_percentLbl->setText(QStr(SearchProgressText(percent)));
        QApplication::processEvents();
        if (OnSearchStep && !OnSearchStep(percent))
            m_searching = false;
        return m_searching;
    }, DefaultSearchWorkers(), &m_texts);
    // Cleared here too, for a search that ran to its end with the flag still set.
    m_searching = false;
    SetControlsEnabled(true);
    ShowHits();
    // The progress text gives way to the number of hits.
    m_percentLbl->setText(QString::number(m_hits.size()));
    if (m_hits.empty()) {
        // Nothing to choose: the operator stays at the terms, so a corrected term and Enter search again.
        m_search[0]->setFocus();
        m_search[0]->selectAll();
    } else {
        m_findLst->SetFocus(); // the right panel: Enter now keeps the list
    }
}

void tSearchForm::FocusEntered(const QWidget *now)
{
    // Null when the focus leaves the application.
    if (!now)
        return;
    if (m_leftPanel->isAncestorOf(now))
        m_searchBtn->setDefault(true);
    else if (m_rightPanel->isAncestorOf(now))
        m_listBtn->setDefault(true);
}

void tSearchForm::CancelBtnClick()
{
    // During a search Cancel only clears the flag. The progress callback returns it, SearchStores
    // comes back and SearchBtnClick shows the hits found so far, with the dialog still open.
    if (m_searching)
        m_searching = false;
    else
        done(Cancelled);
}

// Escape and the window's close button do not end a running search: only Cancel stops it.
void tSearchForm::reject()
{
    if (!m_searching)
        done(Cancelled);
}

void tSearchForm::closeEvent(QCloseEvent *event)
{
    if (m_searching)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void tSearchForm::SetControlsEnabled(bool on)
{
    // QAbstractButton covers push, radio and check buttons. Cancel stays enabled so a running
    // search can be stopped; labels and panels are left alone.
    for (QWidget *w : findChildren<QWidget *>())
        if (w != m_cancelBtn && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || w == m_findLst))
            w->setEnabled(on);
    // Enabling everything undoes two rules, restored here: Delete list only with a kept list, and
    // the boxes a "között" pair fixes stay disabled.
    if (on) {
        m_delLstBtn->setEnabled(m_keptList);
        ApplyBetween();
    }
}

void tSearchForm::ShowHits()
{
    tDiaLstLogic &hitList = m_findLst->Logic();
    hitList.BeginUpdate();
    hitList.Clear();
    for (tVersszak *verse : m_hits)
        hitList.Items().Add(verse);
    hitList.EndUpdate();
    // The first hit is selected so Show and a double-click act on it; -1 when there are no hits.
    hitList.SetItemIndex(m_hits.empty() ? -1 : 0);
}

void tSearchForm::ClrBtnClick()
{
    for (int i = 0; i < 4; ++i) {
        m_search[i]->clear();
        m_word[i]->setChecked(false);
        m_case[i]->setChecked(false);
    }
    // The default joins are és, vagy and és, and mode 0 hides everything but term 1.
    m_and[0]->setChecked(true);
    m_or[1]->setChecked(true);
    m_and[2]->setChecked(true);
    SetMode(0);
    m_search[0]->setFocus();
}
