#pragma once
// The splash window of the start-up: the application's icon, a progress bar and the name of the step or of the
// song-store file being loaded. It repaints during long steps because each progress report pumps the events.

#include <QWidget>
#include <string>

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

private:
    QLabel *Pic;
    QProgressBar *Progress;
    QLabel *Lbl;

    static TSplashForm *s_instance;
};
