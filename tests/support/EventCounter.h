#pragma once
// Counts the events of one type that reach the objects it is installed on, as an event filter that lets them pass:
// how often a widget was painted or hidden.

#include <QEvent>
#include <QObject>

class tEventCounter : public QObject {
public:
    explicit tEventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};
