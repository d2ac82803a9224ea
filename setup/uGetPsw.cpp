/*
 * Builds the password prompt and the Caps Lock hint it shows. The hint asks its probe once when
 * started and then on every timer tick, and is visible exactly while the probe answers true; it
 * stops polling when stopped. Execute titles the dialog after the profile, starts the hint only
 * for the modal run, and turns the edit's text into the result only when the dialog was accepted.
 * GetPsw builds a new form for each question.
 */
#include "setup/uGetPsw.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/gui/uScrollLockX11.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// ---- the Caps Lock hint

tCapsLockHint::tCapsLockHint(QWidget *parent)
    : QWidget(parent), m_probe(CapsLockProbe()), m_tmr(new QTimer(this))
{
    setObjectName("CapsLockGrp");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    layout->addWidget(picture);
    layout->addWidget(new QLabel("Caps Lock be van kapcsolva!", this), 1);
    // Keeps its room while hidden, so the fixed-size dialog does not jump.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // Hidden until the first Poll, which Start makes at once, decides.
    hide();

    m_tmr->setObjectName("Tmr");
    m_tmr->setInterval(500);
    connect(m_tmr, &QTimer::timeout, this, &tCapsLockHint::Poll);
}

void tCapsLockHint::Start()
{
    // Polls before starting the timer, so the hint is right the moment the dialog opens instead of
    // 500 ms later.
    Poll();
    m_tmr->start();
}

void tCapsLockHint::Stop()
{
    m_tmr->stop();
}

void tCapsLockHint::Poll()
{
    // m_probe starts as CapsLockProbe() and can be replaced through SetProbe, so tests drive the
    // hint without a keyboard.
    setVisible(m_probe());
}

// ---- the prompt

TGetPswForm::TGetPswForm(QWidget *parent)
    : QDialog(parent), m_pswEd(new QLineEdit(this)), m_capsLockGrp(new tCapsLockHint(this))
{
    setObjectName("GetPswForm");
    setWindowTitle(kCaption);
    m_pswEd->setObjectName("PswEd");
    m_pswEd->setEchoMode(QLineEdit::Password);
    auto *label = new QLabel("Jelszó:", this);
    label->setBuddy(m_pswEd);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    connect(buttons.OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto *edits = new QHBoxLayout;
    edits->addWidget(label);
    edits->addWidget(m_pswEd, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addWidget(m_capsLockGrp);
    layout->addLayout(buttons.Row);
    // The dialog takes its layout's size and cannot be resized, which is why the hint keeps its
    // room while hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_pswEd->setMinimumWidth(200);
}

std::optional<std::string> TGetPswForm::Execute(const std::string &profileName)
{
    setWindowTitle(QStr(profileName) + " - " + kCaption);
    // Clearing before the run means a reused form never shows the password typed the last time.
    m_pswEd->clear();
    m_pswEd->setFocus();
    m_capsLockGrp->Start();
    const bool ok = RunDialog(*this) == QDialog::Accepted;
    // The timer stops as soon as the modal run ends, so nothing polls while the dialog is closed.
    m_capsLockGrp->Stop();
    std::optional<std::string> typed;
    if (ok)
        typed = StdStr(m_pswEd->text());
    // The edit is emptied once its text has been copied out, on OK and on Cancel alike, so the
    // password does not stay in the widget.
    m_pswEd->clear();
    return typed;
}

std::optional<std::string> GetPsw(const std::string &profileName)
{
    TGetPswForm form;
    return form.Execute(profileName);
}
