#pragma once
// The splash window of the start-up: the application's icon, a progress bar and the name of the step or of the
// song-store file being loaded. It repaints during long steps because each progress report pumps the events, and
// it makes way for every dialog the start-up shows.

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    TSplashForm();
    ~TSplashForm() override;

    // Sets the bar (0..100) and the text of the splash window when one exists, and lets it repaint; otherwise
    // does nothing. The song-store loading reports here one file at a time.
    static void SetProgress(int position, const std::string &text);
    static TSplashForm *Instance() { return s_instance; }

protected:
    // Any dialog of the start-up (profile choice, password, message boxes) would open under the splash, which stays
    // on top: the splash steps aside while one is shown and comes back when the last one is gone.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QPointer<QWidget>> m_dialogs;

    QLabel *Pic;
    QProgressBar *Progress;
    QLabel *Lbl;

    static TSplashForm *s_instance;
};
