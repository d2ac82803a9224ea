#pragma once
// The plain focusable surface that the list controls and the editors draw on: it has no behaviour of its own and
// hands painting, focus, mouse, wheel and key events to whoever owns it.

#include <QWidget>
#include <functional>
#include <string>

class tControlBase : public QWidget {
    Q_OBJECT
public:
    explicit tControlBase(QWidget *parent = nullptr);

    // Each event is optional; an unset one leaves the event to the base widget. A key handler returns true when
    // it consumed the key.
    // Paints the dirty rectangle; the handler opens its own painter on the control.
    std::function<void(const QRect &dirty)> OnPaint;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<bool(const std::string &utf8)> OnKeyPress;
    std::function<void(QMouseEvent &event)> OnMouseDown;
    std::function<void(QMouseEvent &event)> OnMouseMove;
    std::function<void(QMouseEvent &event)> OnMouseUp;
    // delta in wheel units (120 per notch), positive away from the user.
    std::function<void(int delta, Qt::KeyboardModifiers modifiers)> OnMouseWheel;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_pressed = false;
};
