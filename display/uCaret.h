#pragma once
// The text caret of an owner-drawn control (the slide list's search bar, the verse editor): a thin bar we draw
// ourselves over the owner and blink on a timer, existing only while the owner has the focus.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>

class QWidget;

class tCaret : public QObject {
    Q_OBJECT
public:
    // Milliseconds from any fixed start; tests pass a clock they step by hand.
    using tClock = std::function<int64_t()>;

    // Width and height 1, invisible, not created. Without a clock the steady system clock is used.
    explicit tCaret(QWidget *owner, tClock clock = {});
    ~tCaret() override;

    // On: the caret is created on the owner (and shown when visible); off: it is destroyed.
    void SetFocused(bool on);
    void FocusGained() { SetFocused(true); }
    void FocusLost() { SetFocused(false); }

    void SetVisible(bool on);
    void SetX(int x);
    void SetY(int y);
    void SetWidth(int width);
    void SetHeight(int height);
    void Hide() { SetVisible(false); }
    void SaveAndHide();
    void Restore() { SetVisible(m_savedVisible); }

    bool Visible() const { return m_visible; }
    bool Created() const { return !m_bar.isNull(); }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // True while the bar is on the screen: created, visible and in the lit half of its blink.
    bool Lit() const;
    // The blink timer's step: lights or darkens the bar by the clock. Public so tests can step it.
    void Blink();

private:
    void Resize(int width, int height);
    void CreateBar();
    void DestroyBar();
    void PlaceBar();
    void ShowLit();
    int BlinkHalfPeriodMs() const;

    QPointer<QWidget> m_owner;
    tClock m_clock;
    QPointer<QWidget> m_bar; // a child of the owner, so it may go with the owner before us
    QTimer m_timer;
    int64_t m_blinkStart = 0;
    bool m_visible = false;
    bool m_savedVisible = false;
    int m_x = 0;
    int m_y = 0;
    int m_width = 1;
    int m_height = 1;
};
