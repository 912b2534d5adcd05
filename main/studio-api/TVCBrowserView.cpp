#include "TVCBrowserView.h"

#include "TVCBasic.h"
#include "TVCBrowserPanels.h"
#include "TVCDpiHelper.h"
#include "app-state.h"
#include "browser-panel.h"
#include "log-setup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {

constexpr const char *kModule = "TVCBrowserView";

const char *endText(int code)
{
    switch (code) {
    case TVCBrowserView::ReadByDone:
        return "cancel read browser cookies by done signal";
    case TVCBrowserView::ReadByClose:
        return "cancel read browser cookies by close signal";
    case TVCBrowserView::ReadByTimeout:
        return "cancel read browser cookies by timeout signal";
    case TVCBrowserView::ReadBySuperseded:
        return "cancel read browser cookies";
    default:
        return "complete read browser cookies";
    }
}

} // namespace

// One cookie read, shared by the view and the callbacks of the read, so that a late answer from
// the plug-in's thread still finds it alive.
struct TVCBrowserView::CookieReadTask {
    std::atomic<int> state{0};
    QEventLoop loop;
    QMap<QString, QString> cookies;
    QTimer timer;
};

TVCBrowserView::TVCBrowserView(bool readCookies, QJsonObject *result, const QUrl &url,
                               const TVCResultCheckingCallback &check, QWidget *parent)
    : TVCWidgetDpiAdapterHelper<QDialog>(parent), m_result(result), m_check(check), m_readCookies(readCookies)
{
    setup(url, {}, QString(), QString());
}

TVCBrowserView::TVCBrowserView(bool readCookies, QJsonObject *result, const QUrl &url,
                               const QMap<QString, QString> &headers, const QString &panelName,
                               const QString &script, const TVCResultCheckingCallback &check, QWidget *parent)
    : TVCWidgetDpiAdapterHelper<QDialog>(parent), m_result(result), m_check(check), m_readCookies(readCookies)
{
    setup(url, headers, panelName, script);
}

TVCBrowserView::~TVCBrowserView()
{
    if (std::shared_ptr<CookieReadTask> task = m_currentRead.lock())
        endRead(task, ReadByClose, true);
}

void TVCBrowserView::setup(const QUrl &url, const QMap<QString, QString> &headers, const QString &panelName,
                           const QString &script)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCBrowserView"));
    resize(400, 300);
    setWindowTitle(tr("Browser View"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_url = url.toString();

    if (cef) {
        m_cookieManager = GetPanelCookieManager(panelName);
        std::map<std::string, std::string> extraHeaders;
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            extraHeaders.emplace(it.key().toStdString(), it.value().toStdString());
        const QString startScript = tvc_get_offline_javaScript() + script;
        m_browserWidget = cef->createWidget(this, m_url.toStdString(), startScript.toStdString(), m_cookieManager,
                                            extraHeaders, true, Qt::white, std::string(), false);
    }
    if (!m_browserWidget) {
        TVC_WARN(kModule, "no browser widget for the browser view");
        return;
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browserWidget);
    setWindowIcon(QIcon());
    setWindowTitle(QStringLiteral(" "));
    setStyleSheet(QStringLiteral("background-color:white;"));
    TVCDpiHelper().setInitSize(this, QSize(800, 600));
    connect(this, &TVCBrowserView::doneSignal, this, &QDialog::done, Qt::QueuedConnection);
    connect(m_browserWidget, SIGNAL(urlChanged(const QString &)), this, SLOT(urlChanged(QString)));
    // Addresses a server redirects through are checked too: a sign-in may end on one of them.
    connect(m_browserWidget, SIGNAL(redirected(const QString &)), this, SLOT(urlChanged(QString)));
    // An app link the page asks for is checked as a page reached, and never followed.
    connect(m_browserWidget, SIGNAL(appLinkRequested(const QString &)), this, SLOT(urlChanged(QString)));
}

int TVCBrowserView::exec()
{
    if (!m_browserWidget)
        return QDialog::Rejected;
    tvc_push_modal_view(this);
    const int result = QDialog::exec();
    tvc_pop_modal_view(this);
    return result;
}

void TVCBrowserView::closeNoButton()
{
    done(0);
}

void TVCBrowserView::closeEvent(QCloseEvent *event)
{
    TVC_INFO(kModule, "close browser view");
    emit closeSignal();
    QDialog::closeEvent(event);
}

void TVCBrowserView::emitResult(TVCResultCheckingResult result)
{
    // The first decision holds; later addresses (the redirect's page loading) change nothing.
    if (m_decided)
        return;
    if (result == TVC_RESULT_CHECKING_DONE || result == TVC_RESULT_CHECKING_CANCEL)
        m_decided = true;
    if (result == TVC_RESULT_CHECKING_DONE)
        emit doneSignal(1);
    else if (result == TVC_RESULT_CHECKING_CANCEL)
        emit doneSignal(0);
}

void TVCBrowserView::endRead(const std::shared_ptr<CookieReadTask> &task, int code, bool direct)
{
    int running = 0;
    if (!task->state.compare_exchange_strong(running, code))
        return;
    TVC_INFO(kModule, "%s", endText(code));
    if (direct) {
        task->timer.stop();
        task->loop.quit();
    } else {
        QMetaObject::invokeMethod(&task->timer, "stop", Qt::QueuedConnection);
        QMetaObject::invokeMethod(&task->loop, "quit", Qt::QueuedConnection);
    }
}

void TVCBrowserView::urlChanged(QString url)
{
    if (!m_result || !m_check)
        return;
    if (!m_readCookies) {
        emitResult(m_check(*m_result, url, {}));
        return;
    }

    if (std::shared_ptr<CookieReadTask> current = m_currentRead.lock(); current && current->state == 0) {
        endRead(current, ReadBySuperseded, true);
        QMetaObject::invokeMethod(this, "urlChanged", Qt::QueuedConnection, Q_ARG(QString, url));
        return;
    }

    auto task = std::make_shared<CookieReadTask>();
    m_currentRead = task;
    const std::weak_ptr<CookieReadTask> weak = task;
    // Ends of this read only: the connections go with the read's timer.
    connect(this, &TVCBrowserView::doneSignal, &task->timer, [weak](int) {
        if (auto read = weak.lock())
            endRead(read, ReadByDone, true);
    });
    connect(this, &TVCBrowserView::closeSignal, &task->timer, [weak]() {
        if (auto read = weak.lock())
            endRead(read, ReadByClose, true);
    });
    task->timer.setSingleShot(true);
    connect(&task->timer, &QTimer::timeout, &task->timer, [weak]() {
        if (auto read = weak.lock())
            endRead(read, ReadByTimeout, true);
    });

    TVC_INFO(kModule, "begin read browser cookies");
    if (m_cookieManager) {
        // On the plug-in's thread: the answer goes to the main thread at once and touches the
        // read only there, so the read's loop and timer never go on a thread not theirs.
        m_cookieManager->readAllCookies([weak](const QCefCookieManager::CookieList &cookies) {
            QMetaObject::invokeMethod(
                qApp,
                [weak, cookies]() {
                    std::shared_ptr<CookieReadTask> read = weak.lock();
                    if (!read || read->state != 0)
                        return;
                    // A later value of a name replaces the earlier one.
                    for (const QCefCookieManager::Cookie &cookie : cookies)
                        if (!cookie.name.empty() && !cookie.value.empty())
                            read->cookies.insert(QString::fromStdString(cookie.name),
                                                 QString::fromStdString(cookie.value));
                    endRead(read, ReadComplete, false);
                },
                Qt::QueuedConnection);
        });
    }
    task->timer.start(kCookieReadTimeoutMs);

    QPointer<TVCBrowserView> self(this);
    task->loop.exec();
    // The view may have been closed or destroyed meanwhile: nothing of it is touched then.
    if (!self || tvc_get_app_exiting() || task->state != ReadComplete)
        return;
    emitResult(m_check(*m_result, url, task->cookies));
}

void TVCBrowserView::resizeEvent(QResizeEvent *event)
{
    TVCWidgetDpiAdapterHelper<QDialog>::resizeEvent(event);
    // A window moved by one pixel and back lays the page out again for a new DPI.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            const double dpi = getDpi();
            if (dpi != m_lastDpi || std::isnan(dpi) || std::isnan(m_lastDpi)) {
                const QPoint corner = frameGeometry().topLeft();
                move(corner + QPoint(1, 0));
                move(corner);
                m_lastDpi = dpi;
            }
        },
        Qt::QueuedConnection);
}
