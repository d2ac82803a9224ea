#pragma once
// The liturgy import form: a day, the prayer hours the year's archive lists for it, and on OK the chosen hour
// decoded into free-text slides for the main window's song order.

#include "app/uZsolozsmaFormLogic.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class tGlobals;

class tZsolozsmaForm final : public QDialog, private tZsolozsmaHost {
    Q_OBJECT
public:
    // https: the client for downloads, null without TLS; today: the day the form opens at.
    tZsolozsmaForm(const tGlobals &globals, tHttpsClient *https, QDate today, QWidget *parent = nullptr);
    ~tZsolozsmaForm() override;

    // The main window's liturgy command: the form for one use; true with the slides moved into slides.
    static bool Execute(const tGlobals &globals, QWidget *parent, tLiterals &slides);

    tZsolozsmaLogic &Logic() { return *m_logic; }
    // Lists the hours of the picked day.
    void DayLoad();
    void ImaLstClick();
    void DownBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowWait(bool on) override;
    void FillImaLst();

    std::unique_ptr<tZsolozsmaLogic> m_logic;
    QDateEdit *m_dateEd = nullptr;
    QListWidget *m_imaLst = nullptr;
    QPushButton *m_downBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QLabel *m_waitPanel = nullptr;
};

// How Execute runs the form. A test puts its own in place for a scope: a client that trusts the test's
// authority, the day taken as today, and a stand-in for the modal run, so that nothing blocks.
struct tZsolozsmaRun {
    tHttpsClient *Https = nullptr;
    QDate Today;
    std::function<int(tZsolozsmaForm &)> Show;
};

class tZsolozsmaRunScope {
public:
    explicit tZsolozsmaRunScope(tZsolozsmaRun run);
    ~tZsolozsmaRunScope();
    tZsolozsmaRunScope(const tZsolozsmaRunScope &) = delete;
    tZsolozsmaRunScope &operator=(const tZsolozsmaRunScope &) = delete;

private:
    tZsolozsmaRun m_run;
    const tZsolozsmaRun *m_previous;
};
