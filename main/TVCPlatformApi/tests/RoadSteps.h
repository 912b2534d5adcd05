#pragma once
// The road tests' way through the widgets: windows found as a user sees them, steps that act on
// windows as they come (a dialog opened by a click runs its own event loop inside it, so each
// step waits for its window and acts from a timer), the main frame over the whole screen, the
// pointer moved through the X server (xdotool) for hovers, and a broadcast ended with END LIVE
// through its question and the live-end summary.
#include "TestWait.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <deque>
#include <functional>

namespace tvc::test {

constexpr int kRoadPatienceMs = 60000;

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

    explicit Steps(int patienceMs = kRoadPatienceMs) : m_patienceMs(patienceMs)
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

// The main frame over the whole screen, as a user widens it: the channel area shows every
// platform. False when it is not shown.
inline bool showWholeFrame(QWidget *frame)
{
    if (!frame)
        return false;
    frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    frame->show();
    return tvc::test::waitForWindowExposed(frame);
}

// The X server's pointer to the widget's centre until `shown` holds; the widget's window comes up
// first. The pointer leaves the widget first, and the move in comes once the widget has seen it
// leave: two moves in one go may reach the window as one (the X events' motion compression), and
// a pointer already over the widget would then enter nothing. A move that showed nothing is made
// again soon, each wait longer than the last. False when it never holds or the widget goes or is
// hidden (its area built anew: the caller looks it up again).
inline bool pointAt(QWidget *target, const std::function<bool()> &shown)
{
    QPointer<QWidget> widget(target);
    const auto gone = [&widget] { return !widget || !widget->isVisible(); };
    const auto moveTo = [](const QPoint &at) {
        QProcess move;
        move.start(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        return move.waitForFinished(10000);
    };
    for (int attempt = 0; attempt < 8 && !gone() && !shown(); ++attempt) {
        widget->window()->raise();
        widget->window()->activateWindow();
        const QRect area(widget->mapToGlobal(QPoint()), widget->size());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint away = area.contains(screen.center()) ? screen.topLeft() : screen.center();
        if (!moveTo(away))
            return false;
        waitFor([&gone, &widget] { return gone() || !widget->underMouse(); }, 1500 * (attempt + 1));
        if (gone() || !moveTo(area.center()))
            break;
        waitFor([&gone, &shown] { return gone() || shown(); }, 1500 * (attempt + 1));
    }
    return !gone() && shown();
}

// END LIVE on the go-live button: a question before the end (whether to end) is answered yes,
// and the live-end summary that follows is closed by its OK button. False (with the step that
// did not come in `pending`) when the summary does not show.
inline bool endLiveThroughSummary(QAbstractButton *goLive, QString *pending)
{
    Steps steps;
    bool closed = false;
    steps.when(QStringLiteral("the live-end summary"),
               []() -> QWidget * {
                   QWidget *modal = QApplication::activeModalWidget();
                   if (!modal || modal->inherits("TVCLiveEndDialog"))
                       return modal;
                   if (auto *buttons = modal->findChild<QDialogButtonBox *>()) {
                       QAbstractButton *yes = buttons->button(QDialogButtonBox::Yes);
                       if (!yes)
                           yes = buttons->button(QDialogButtonBox::Ok);
                       if (yes)
                           QTest::mouseClick(yes, Qt::LeftButton);
                   }
                   return nullptr;
               },
               [&closed](QWidget *summary) {
                   if (auto *ok = summary->findChild<QPushButton *>(QStringLiteral("okButton"))) {
                       QTest::mouseClick(ok, Qt::LeftButton);
                       closed = true;
                   }
               });
    QTest::mouseClick(goLive, Qt::LeftButton);
    if (steps.waitDone() && closed)
        return true;
    if (pending)
        *pending = closed ? QStringLiteral("the summary's OK button") : steps.pending();
    return false;
}

} // namespace tvc::test
