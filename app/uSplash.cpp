/*
 * A frameless, always-on-top start-up window that other code reaches through the static
 * s_instance. The constructor sets that pointer and the destructor clears it. The constructor also
 * installs the window as an event filter on the whole application, so eventFilter sees every
 * window's Show and Hide and keeps the splash hidden while dialogs are open. SetProgress updates
 * the bar and the text through s_instance and pumps events, so the window repaints between steps.
 */
#include "app/uSplash.h"

#include "app/uAppIcon.h"
#include "core/uRoutines.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TSplashForm *TSplashForm::s_instance = nullptr;

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SplashForm");
    setFixedSize(256, 310);
    setStyleSheet("TSplashForm { background: #0b122b; } QLabel#Lbl { color: #faf6ea; }");
    setAttribute(Qt::WA_StyledBackground);

    Pic = new QLabel(this);
    Pic->setObjectName("Pic");
    Pic->setFixedSize(256, 256);
    Pic->setPixmap(LumoraIcon().pixmap(256, 256));

    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setFixedHeight(14);

    Lbl = new QLabel(this);
    Lbl->setObjectName("Lbl");
    Lbl->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(Pic);
    layout->addWidget(Progress);
    layout->addWidget(Lbl);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    s_instance = this;
    qApp->installEventFilter(this);
}

TSplashForm::~TSplashForm()
{
    // Cleared only while it still points here, so destroying an older splash does not drop a newer
    // one.
    if (s_instance == this)
        s_instance = nullptr;
}

bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto *window = qobject_cast<QWidget *>(watched);
    // Only top-level dialogs other than the splash count; the splash's own hide and show would
    // otherwise feed back into the list.
    if (!window || window == this || !window->isWindow() || window->windowType() != Qt::Dialog)
        return false;
    // Dead pointers and this window are dropped first, so a dialog shown twice is listed once and
    // a hidden one leaves the list. For example, with two dialogs shown and then one hidden, one
    // entry remains and the splash stays hidden.
    std::erase_if(m_dialogs, [window](const QPointer<QWidget> &d) { return d.isNull() || d == window; });
    if (type == QEvent::Show) {
        if (m_dialogs.empty())
            hide();
        m_dialogs.push_back(window);
    } else if (m_dialogs.empty()) {
        show();
    }
    // Returning false lets every event go on to its target.
    return false;
}

void TSplashForm::SetProgress(int position, const std::string &text)
{
    if (!s_instance)
        return;
    s_instance->Progress->setValue(position);
    s_instance->Lbl->setText(QStr(text));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // no input before the windows exist
}
