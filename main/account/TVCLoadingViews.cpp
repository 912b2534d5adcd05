/*
 * Shows a spinner during the start-up checks, acts on the result of the update check and keeps the
 * process-wide country code. Showing the page starts the timer in m_loading, whose start and stop
 * signals the page passes on as its own. checkUpdateStatus then either stops the spinner or brings
 * up the update view, and asks for new notices. The country code stands apart from the page and is
 * guarded by a mutex, so that different threads can set and read it.
 */
#include "TVCLoadingViews.h"

#include "TVCMainWindow.h"
#include "TVCDialogView.h"
#include "TVCNoticeView.h"
#include "account-helpers.h"
#include "frontkit.h"
#include "frontkit-callbacks.h"
#include "frontkit-interface.h"
#include "frontkit-notice.h"
#include "paths.h"
#include "tracelog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

LoginLoadingView::LoginLoadingView(QWidget *parent) : QWidget(parent), m_cancel(new TVCCancel(this))
{
    resize(400, 475);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 65, 0);
    layout->addSpacerItem(new QSpacerItem(20, 176, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_loadingBtn = new QPushButton(this);
    m_loadingBtn->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(m_loadingBtn, 0, Qt::AlignHCenter);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("loginLoadingProgressLabel"));
    m_progress->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_progress);
    m_desc = new QLabel(tr("login.load_and_check"), this);
    m_desc->setObjectName(QStringLiteral("loginLoadingDescLabel"));
    m_desc->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_desc);
    layout->addSpacerItem(new QSpacerItem(20, 205, QSizePolicy::Minimum, QSizePolicy::Fixed));
    connect(&m_loading, &TVCLoadingEvent::startLoading, this, &LoginLoadingView::startTVCLoadingEvent);
    connect(&m_loading, &TVCLoadingEvent::stopLoading, this, &LoginLoadingView::stopTVCLoadingEvent);
    showDownloadState(false);
}

void LoginLoadingView::showEvent(QShowEvent *event)
{
    // Showing the page again while the timer runs starts no second one, so the ticks keep their
    // 100 ms pace.
    m_loading.startLoadingTimer(m_loadingBtn, 100);
    QWidget::showEvent(event);
}

void LoginLoadingView::showDownloadState(bool downloading)
{
    m_desc->setText(downloading ? tr("login.download_packet") : tr("login.load_and_check"));
    m_progress->setVisible(downloading);
}

void LoginLoadingView::stopSpinner()
{
    m_loading.stopLoadingTimer();
}

void LoginLoadingView::checkUpdateStatus(QString downFileUrl)
{
    auto *top = qobject_cast<TVCDialogView *>(tvc_get_toplevel_view(this));
    // Rejecting the surrounding dialog cancels once: m_cancelled keeps later rejections from
    // calling cancel again.
    if (top)
        connect(top, &QDialog::rejected, this, [this] {
            if (m_cancelled)
                return;
            m_cancelled = 1;
            m_cancel->cancel(true);
        });
    tvc_logex(false, TVC_LOG_INFO, "main/update", __FILE__, __LINE__, {{"flow", "AppInit"}}, 1, "%s",
              "checkUpdateStatus(), downFileUrl");
    // With a download address the method ends here: the spinner goes on, and neither the update
    // view nor a notice is brought up.
    if (!downFileUrl.isEmpty())
        return;

    TVCMainWindow *main = TVCMainWindow::Get();
    // Without a main window the result counts as 0 and takes the last branch, so main is not null
    // where it is used below.
    const int result = main ? main->getCheckUpdateResult() : 0;
    if (result == 2) {
        // With the page as context object, the delayed call is dropped if the page is destroyed
        // within the 800 ms.
        QTimer::singleShot(800, this, &LoginLoadingView::stopSpinner);
    } else if (result == 1) {
        tvc_info(false, "main/update", __FILE__, __LINE__, 0, "checkUpdateStatus() ShowUpdateView");
        if (!main->ShowUpdateView(top)) {
            stopSpinner();
            showDownloadState(false);
        }
    } else {
        stopSpinner();
        showDownloadState(false);
    }

    // The notice may arrive after the page is gone; the guarded pointer is null then and the
    // callback leaves without opening a dialog.
    QPointer<LoginLoadingView> self(this);
    tvc_get_new_notice_Info([self](const QMap<QString, QVariant> &notice) {
        if (!self || notice.isEmpty())
            return;
        TVCNoticeView view(notice.value(QStringLiteral("content")).toString(),
                           notice.value(QStringLiteral("title")).toString(),
                           notice.value(QStringLiteral("detailLink")).toString(), self);
        view.exec();
    });
}

namespace {

std::mutex g_gccLock;
QString g_gcc = QStringLiteral("KR");

QString applicationLocale()
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    const QString locale = callbacks ? callbacks->tvc_get_current_language() : QString();
    return locale.isEmpty() ? tvc_talvo_get_locale() : locale;
}

} // namespace

void tvc_set_gcc_value(const QString &gcc)
{
    QString value = gcc;
    if (value.isEmpty()) {
        const QString locale = applicationLocale();
        // Takes what follows the last dash, so "zh-Hans-CN" gives "CN". Without a dash lastIndexOf
        // gives -1, and mid(0) keeps the whole text.
        value = locale.mid(locale.lastIndexOf(QLatin1Char('-')) + 1);
        tvc_logex(false, TVC_LOG_WARN, "GCC", __FILE__, __LINE__, {{"flow", "AppInit"}}, 0,
                  "gcc value is empty from server! init by local language");
    }
    {
        // Only the assignment is locked; the locale lookup and the logging run without holding the
        // mutex.
        std::lock_guard<std::mutex> lock(g_gccLock);
        g_gcc = value;
    }
    const QByteArray text = value.toUtf8();
    tvc_logex(false, TVC_LOG_INFO, "GCC", __FILE__, __LINE__, {{"flow", "AppInit"}}, 1, "current gcc is %s",
              text.constData());
}

QString tvc_get_gcc_value()
{
    std::lock_guard<std::mutex> lock(g_gccLock);
    return g_gcc;
}
