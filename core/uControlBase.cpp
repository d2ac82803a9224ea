/*
 * Turns Qt widget events into calls on the optional std::function handlers that the owner fills
 * in. Where a handler is unset, or declines a key, the event falls back to QWidget. A key press
 * goes first to OnKeyDown and only after that, as text, to OnKeyPress. Presses and releases are
 * tracked through m_pressed, so OnClick fires only for a left press that is released inside the
 * control.
 */
#include "core/uControlBase.h"

#include "core/uRoutines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

tControlBase::tControlBase(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    // Move events arrive without a held button, so OnMouseMove also sees hovering.
    setMouseTracking(true);
}

void tControlBase::paintEvent(QPaintEvent *event)
{
    if (OnPaint)
        OnPaint(event->rect());
}

void tControlBase::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (OnEnter)
        OnEnter();
}

void tControlBase::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (OnExit)
        OnExit();
}

void tControlBase::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown && OnKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Characters come after the key itself, as a character event would; control characters go with it only for
    // Backspace, which the type-ahead search edits with.
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (OnKeyPress && (printable || event->key() == Qt::Key_Backspace) &&
        OnKeyPress(event->key() == Qt::Key_Backspace ? std::string("\b") : StdStr(text))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void tControlBase::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    if (OnMouseDown)
        OnMouseDown(*event);
}

void tControlBase::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(*event);
}

void tControlBase::mouseReleaseEvent(QMouseEvent *event)
{
    if (OnMouseUp)
        OnMouseUp(*event);
    // A left press that is dragged outside and released there is not a click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && OnClick)
        OnClick();
}

void tControlBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
    else
        mousePressEvent(event);
}

void tControlBase::wheelEvent(QWheelEvent *event)
{
    if (!OnMouseWheel) {
        QWidget::wheelEvent(event);
        return;
    }
    // Only the vertical delta is forwarded; the event is accepted either way.
    OnMouseWheel(event->angleDelta().y(), event->modifiers());
    event->accept();
}
