#pragma once
// The launch wizard, as far as start-up uses it: created on demand, first shown once.

#include <QObject>
#include <QPointer>

class QWidget;

class TVCLaunchWizardView : public QObject {
    Q_OBJECT

public:
    static TVCLaunchWizardView *instance();
    // Completes the wizard's first showing through a 1000 ms single-shot timer; widget unused.
    void firstShow(QWidget *widget);
    bool firstShown() const { return m_firstShown; }

signals:
    void firstShowDone();

private:
    TVCLaunchWizardView() = default;
    bool m_firstShown = false;
};
