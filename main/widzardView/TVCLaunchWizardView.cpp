#include "TVCLaunchWizardView.h"

#include "tracelog.h"

#include <QCoreApplication>
#include <QTimer>

TVCLaunchWizardView *TVCLaunchWizardView::instance()
{
    static QPointer<TVCLaunchWizardView> view;
    if (!view) {
        view = new TVCLaunchWizardView;
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, view.data(), &QObject::deleteLater);
    }
    return view;
}

void TVCLaunchWizardView::firstShow(QWidget *widget)
{
    Q_UNUSED(widget)
    if (m_firstShown)
        return;
    QTimer::singleShot(1000, this, [this]() {
        m_firstShown = true;
        tvc_info(false, "widzardView", __FILE__, __LINE__, 0, "launch wizard first show done");
        emit firstShowDone();
    });
}

void TVCLaunchWizardView::receiveMessage(const QVariantHash &message)
{
    m_messages.append(message);
    emit messageReceived(message);
}
