#pragma once
// The launch wizard, as far as start-up uses it: created on demand, first shown once.

#include <QObject>
#include <QList>
#include <QPointer>
#include <QVariantHash>

class QWidget;

class TVCLaunchWizardView : public QObject {
    Q_OBJECT

public:
    static TVCLaunchWizardView *instance();
    // Completes the wizard's first showing through a 1000 ms single-shot timer; widget unused.
    void firstShow(QWidget *widget);
    bool firstShown() const { return m_firstShown; }
    // A message of the channel operations: {"type": 1 a schedule or 5 the application state,
    // "msg": JSON object}. Kept until the wizard's pages show them.
    void receiveMessage(const QVariantHash &message);
    QList<QVariantHash> receivedMessages() const { return m_messages; }

signals:
    void firstShowDone();
    void messageReceived(const QVariantHash &message);

private:
    TVCLaunchWizardView() = default;
    bool m_firstShown = false;
    QList<QVariantHash> m_messages;
};
