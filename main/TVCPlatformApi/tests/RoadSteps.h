#pragma once
// The road tests' way through the widgets: windows found as a user sees them, and steps that act
// on windows as they come (a dialog opened by a click runs its own event loop inside it, so each
// step waits for its window and acts from a timer).
#include "TestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <deque>
#include <functional>

namespace tvc::test {

inline QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    return nullptr;
}

template<typename T> T *visibleChild(QWidget *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    for (T *child : parent->findChildren<T *>(name))
        if (child->isVisible())
            return child;
    return nullptr;
}

inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class Steps : public QObject {
public:
    using Find = std::function<QWidget *()>;
    using Act = std::function<void(QWidget *)>;

    explicit Steps(int patienceMs = 60000) : m_patienceMs(patienceMs)
    {
        connect(&m_timer, &QTimer::timeout, this, &Steps::tick);
        m_timer.start(50);
    }
    void when(const QString &name, Find find, Act act) { m_steps.push_back({name, std::move(find), std::move(act)}); }
    bool done() const { return m_steps.empty(); }
    QString pending() const { return m_steps.empty() ? QString() : m_steps.front().name; }
    bool waitDone() { return waitFor([this] { return done(); }, m_patienceMs); }

private:
    struct Step {
        QString name;
        Find find;
        Act act;
    };
    void tick()
    {
        if (m_steps.empty() || m_busy)
            return;
        QWidget *target = m_steps.front().find();
        if (!target)
            return;
        Step step = m_steps.front();
        m_steps.pop_front();
        m_busy = true;
        step.act(target);
        m_busy = false;
    }

    int m_patienceMs;
    std::deque<Step> m_steps;
    QTimer m_timer;
    bool m_busy = false;
};

} // namespace tvc::test
