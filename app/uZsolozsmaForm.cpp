/*
 * A Qt dialog around tZsolozsmaLogic, which does the archive work and calls back through the
 * tZsolozsmaHost base to show the wait panel. A date change or the first show runs DayLoad, which
 * asks the logic for the day's hours and lists them. Picking a row enables OK; OK or a
 * double-click asks the logic to decode that hour and accepts the dialog on success. Execute
 * builds a form for one use. It uses the settings of the innermost live tZsolozsmaRunScope when
 * one exists, and otherwise its own client, the current date and exec().
 */
#include "app/uZsolozsmaForm.h"

#include "core/uGlobals.h"
#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "links/uHttps.h"
#include "platform/gui/uDialogRunner.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// Points at the innermost live scope's settings; it is null outside any scope.
const tZsolozsmaRun *g_run = nullptr;

} // namespace

tZsolozsmaForm::tZsolozsmaForm(const tGlobals &globals, tHttpsClient *https, QDate today, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("ZsolozsmaForm");
    setWindowTitle("Zsolozsma betöltés");
    resize(340, 380);

    m_dateEd = new QDateEdit(this);
    m_dateEd->setObjectName("DateEd");
    m_dateEd->setCalendarPopup(true);
    m_dateEd->setDisplayFormat("yyyy. MM. dd.");
    // From the start of last year to the end of next year, the same three years for which the
    // logic allows downloads.
    m_dateEd->setDateRange(QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 12, 31));
    m_dateEd->setDate(today);
    auto *dateLbl = new QLabel("&Dátum:", this);
    dateLbl->setBuddy(m_dateEd);

    m_imaLst = new QListWidget(this);
    m_imaLst->setObjectName("ImaLst");
    auto *imaLbl = new QLabel("&Imaóra:", this);
    imaLbl->setBuddy(m_imaLst);

    m_downBtn = new QPushButton("&Ok", this);
    m_downBtn->setObjectName("DownBtn");
    m_downBtn->setDefault(true);
    m_downBtn->setEnabled(false);
    m_cancelBtn = new QPushButton("Még&sem", this);
    m_cancelBtn->setObjectName("CancelBtn");

    auto *grid = new QGridLayout(this);
    grid->addWidget(dateLbl, 0, 0);
    grid->addWidget(m_dateEd, 0, 1);
    grid->addWidget(imaLbl, 1, 0, Qt::AlignTop);
    grid->addWidget(m_imaLst, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_downBtn);
    buttons->addWidget(m_cancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    m_waitPanel = new QLabel("Pillanat... Letöltés az internetről", this);
    m_waitPanel->setObjectName("WaitPanel");
    m_waitPanel->setAlignment(Qt::AlignCenter);
    m_waitPanel->setAutoFillBackground(true);
    m_waitPanel->setFrameShape(QFrame::Panel);
    m_waitPanel->hide();

    const std::string folder = IncludeTrailingDelimiter(globals.BreviarDir());
    tZsolozsmaHost &host = *this;
    m_logic = std::make_unique<tZsolozsmaLogic>(folder, globals.GetBreviarService(), https, today.year(), host);

    // Connected after setDate, so setting the initial date loads nothing; the first load is queued
    // by showEvent.
    connect(m_dateEd, &QDateEdit::dateChanged, this, [this] { DayLoad(); });
    connect(m_imaLst, &QListWidget::currentRowChanged, this, [this] { ImaLstClick(); });
    connect(m_imaLst, &QListWidget::itemDoubleClicked, this, [this] { DownBtnClick(); });
    connect(m_downBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

tZsolozsmaForm::~tZsolozsmaForm() = default;

bool tZsolozsmaForm::Execute(const tGlobals &globals, QWidget *parent, tLiterals &slides)
{
    // The form keeps a pointer to this client; declared before the form, the client is destroyed
    // after it.
    tHttpsClient ownClient;
    tHttpsClient *https = g_run ? g_run->Https : &ownClient;
    const QDate today = g_run && g_run->Today.isValid() ? g_run->Today : QDate::currentDate();
    tZsolozsmaForm form(globals, https, today, parent);
    const tKeyboardReturn keyboard(form);
    const int result = g_run && g_run->Show ? g_run->Show(form) : form.exec();
    if (result != QDialog::Accepted)
        return false;
    // The slides are moved out of the logic before the form goes out of scope; an empty result
    // counts as failure.
    slides = std::move(form.Logic().Result());
    return !slides.empty();
}

void tZsolozsmaForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The form is painted before the archive is looked for.
    QMetaObject::invokeMethod(this, [this] { DayLoad(); }, Qt::QueuedConnection);
}

void tZsolozsmaForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_waitPanel->setGeometry(rect());
}

void tZsolozsmaForm::DayLoad()
{
    const QDate day = m_dateEd->date();
    // The list is emptied and OK disabled before the logic runs, since the logic may download and
    // show errors meanwhile.
    m_imaLst->clear();
    m_downBtn->setEnabled(false);
    m_logic->DayLoad(day.year(), day.month(), day.day());
    FillImaLst();
}

void tZsolozsmaForm::FillImaLst()
{
    m_imaLst->clear();
    for (const tZsolozsmaHour &hour : m_logic->Hours())
        m_imaLst->addItem(QStr(hour.Caption));
    m_downBtn->setEnabled(false);
}

void tZsolozsmaForm::ImaLstClick()
{
    m_downBtn->setEnabled(m_imaLst->currentRow() >= 0);
}

void tZsolozsmaForm::DownBtnClick()
{
    const int row = m_imaLst->currentRow();
    // When LoadHour fails, the dialog stays open so another hour can be chosen.
    if (row >= 0 && m_logic->LoadHour(row))
        accept();
}

void tZsolozsmaForm::ShowWait(bool on)
{
    m_waitPanel->setGeometry(rect());
    m_waitPanel->raise();
    // repaint paints at once instead of waiting for the event loop, so the panel is on screen
    // before the caller's next step.
    m_waitPanel->setVisible(on);
    if (on)
        m_waitPanel->repaint();
}

tZsolozsmaRunScope::tZsolozsmaRunScope(tZsolozsmaRun run)
    : m_run(std::move(run)), m_previous(g_run)
{
    // Scopes must end in reverse order of creation, because each destructor restores the pointer
    // it replaced. Copying is deleted, so that no second object restores it.
    g_run = &m_run;
}

tZsolozsmaRunScope::~tZsolozsmaRunScope()
{
    g_run = m_previous;
}
