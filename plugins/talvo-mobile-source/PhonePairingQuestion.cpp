/*
 * Asks the user whether a phone may pair and hands the decision to a callback as a single yes or
 * no. Asking and withdrawing queue their work to the application object, so the dialog and the
 * pointer to the open question are touched on the GUI thread whatever thread calls. A new question
 * first closes an earlier one, whose destructor then answers no. Withdrawing empties the callback
 * before closing, so that path answers nothing.
 */
#include "PhonePairingQuestion.h"

#include "frontkit-channels.h"
#include "tvc-module-frame.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

// The open question, on the GUI thread.
QPointer<PhonePairingQuestion> &openQuestion()
{
    // The QPointer turns null when the dialog is deleted, so a question that has closed itself is
    // found as none, not as a dangling pointer.
    static QPointer<PhonePairingQuestion> question;
    return question;
}

// A phone names itself: its words are shown as text, never read as markup, and kept short.
QString shownName(const QString &name)
{
    // Line breaks and runs of spaces become single spaces first. A name of 70 characters then
    // becomes its first 63 plus an ellipsis, 64 in total; one of exactly 64 stays whole.
    const QString simple = name.simplified();
    return simple.size() > 64 ? simple.left(63) + QChar(0x2026) : simple;
}

QString moduleText(const char *key)
{
    return QString::fromUtf8(tvc::plugin::text(key));
}

} // namespace

PhonePairingQuestion::PhonePairingQuestion(quint64 id, const QString &sourceName, const QString &deviceName,
                                           const QString &address, std::function<void(bool allow)> answer,
                                           QWidget *parent)
    : QMessageBox(parent), m_id(id), m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("phonePairingQuestion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setIcon(QMessageBox::Question);
    setTextFormat(Qt::PlainText);
    setWindowTitle(moduleText("TavloMobile.pair.title"));
    const QString name = deviceName.trimmed().isEmpty() ? moduleText("TavloMobile.pair.unnamed") : shownName(deviceName);
    // Both names go into one arg() call, so a "%2" inside the phone's name is not filled in as a
    // placeholder.
    setText(moduleText("TavloMobile.pair.question").arg(name, shownName(sourceName)));
    setInformativeText(moduleText("TavloMobile.pair.address").arg(address));
    QPushButton *allow = addButton(moduleText("TavloMobile.pair.allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allowButton"));
    QPushButton *deny = addButton(moduleText("TavloMobile.pair.deny"), QMessageBox::RejectRole);
    deny->setObjectName(QStringLiteral("denyButton"));
    // Enter or Escape pressed by habit refuses: only a click on "Allow" pairs.
    setDefaultButton(deny);
    setEscapeButton(deny);
    connect(this, &QMessageBox::buttonClicked, this, [this, allow](QAbstractButton *button) { give(button == allow); });
}

PhonePairingQuestion::~PhonePairingQuestion()
{
    // Closed by the window's own button or with the studio: a refusal.
    give(false);
}

void PhonePairingQuestion::give(bool allow)
{
    // A click answers and the destructor calls this again; the emptied callback makes the second
    // call do nothing.
    if (!m_answer)
        return;
    const auto answer = std::move(m_answer);
    m_answer = nullptr;
    answer(allow);
}

void PhonePairingQuestion::ask(quint64 id, const QString &sourceName, const QString &deviceName,
                               const QString &address, std::function<void(bool allow)> answer)
{
    if (!qApp)
        return answer(false);
    // The lambda runs after ask() has returned, so it captures copies of the arguments.
    QMetaObject::invokeMethod(qApp, [=] {
        if (PhonePairingQuestion *earlier = openQuestion())
            earlier->close();
        QWidget *view = tvc_get_main_view();
        auto *question = new PhonePairingQuestion(id, sourceName, deviceName, address, answer,
                                                  view ? view->window() : nullptr);
        openQuestion() = question;
        question->show();
        question->raise();
        question->activateWindow();
    }, Qt::QueuedConnection);
}

void PhonePairingQuestion::withdraw(quint64 id)
{
    if (!qApp)
        return;
    QMetaObject::invokeMethod(qApp, [id] {
        PhonePairingQuestion *question = openQuestion();
        // By now the question may be answered or replaced, so the id decides whether the open one
        // is meant.
        if (!question || question->id() != id)
            return;
        // Withdrawn: the API has refused already, no answer is owed.
        question->m_answer = nullptr;
        question->close();
    }, Qt::QueuedConnection);
}
