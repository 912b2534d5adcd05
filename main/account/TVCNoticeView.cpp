/*
 * Builds a fixed-size dialog around a stack of pages and puts a browser widget into the stack
 * shortly after construction. The constructor starts the timer only when the browser engine object
 * exists; the first tick runs onTimeOut, which creates the browser and brings it to the front.
 * Both buttons end the dialog as accepted, so its result does not tell which one was clicked.
 */
#include "TVCNoticeView.h"

#include "TVCBrowserPanels.h"
#include "TVCMainWindow.h"
#include "browser-panel.h"
#include "tracelog.h"
#include "link-opener.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char *kModule = "main/notice";
}

TVCNoticeView::TVCNoticeView(const QString &content, const QString &title, const QString &detailLink,
                             QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_content(content), m_detailLink(detailLink), m_title(title)
{
    setObjectName(QStringLiteral("TVCNoticeView"));
    setWindowTitle(QString());
    setResizeEnabled(false);
    dpiHelper.setFixedSize(this, QSize(720, 486));
    // Qualified because this class has its own content(), which returns the notice's text and
    // hides the base method that gives the area widget.
    QWidget *area = this->TVCDialogView::content();
    auto *layout = new QVBoxLayout(area);
    auto *topLabel = new QLabel(title, area);
    topLabel->setObjectName(QStringLiteral("topLabel"));
    topLabel->setAlignment(Qt::AlignCenter);
    topLabel->setTextFormat(Qt::PlainText);
    m_pages = new QStackedWidget(area);
    m_pages->setObjectName(QStringLiteral("topWidget"));
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("page"));
    auto *page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("page_2"));
    // The first of these empty pages is what the dialog shows until the browser is there, or for
    // good if none can be created.
    m_pages->addWidget(page);
    m_pages->addWidget(page2);
    auto *line = new QFrame(area);
    line->setObjectName(QStringLiteral("lineView"));
    line->setFixedHeight(1);
    auto *learnMore = new QPushButton(tr("notice.bottom.learn.button.text"), area);
    learnMore->setObjectName(QStringLiteral("learnMoreButton"));
    learnMore->setVisible(!detailLink.isEmpty());
    auto *confirm = new QPushButton(tr("OK"), area);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    layout->addWidget(topLabel);
    layout->addWidget(m_pages, 1);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(learnMore);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Created even when it is not started, because onTimeOut stops it without a null check.
    m_timer = new QTimer(this);
    if (cef) {
        connect(m_timer, &QTimer::timeout, this, &TVCNoticeView::onTimeOut);
        m_timer->start(100);
    }
    // Wired also without the browser engine, so that the dialog can be ended.
    connect(confirm, &QPushButton::clicked, this, &TVCNoticeView::on_confirmButton_clicked);
    connect(learnMore, &QPushButton::clicked, this, &TVCNoticeView::on_learnMoreButton_clicked);
}

void TVCNoticeView::onTimeOut()
{
    // The timer repeats, so it is stopped at its first tick; the browser is to be created once.
    m_timer->stop();
    // onTimeOut is a public slot and can be called again; a second call must not add another
    // browser.
    if (m_browser)
        return;
    InitBrowserPanelBlocking();
    EnsureDockCookieManager();
    if (!cef)
        return;
    QCefWidget *browser = cef->createWidget(nullptr, m_content.toStdString(), std::string(), dockCookieManager, {},
                                            false, QColor(17, 17, 17), std::string(), false);
    if (!browser)
        return;
    m_browser = browser;
    // The browser was created without a parent; the stack becomes its parent here and so deletes
    // it with the dialog.
    m_pages->addWidget(browser);
    m_pages->setCurrentWidget(browser);
}

void TVCNoticeView::on_confirmButton_clicked()
{
    tvc_ui_step(false, kModule, " TVCNoticeView Confirm Button", "Click", __FILE__, __LINE__);
    accept();
}

void TVCNoticeView::on_learnMoreButton_clicked()
{
    tvc_ui_step(false, kModule, " TVCNoticeView LearnMore Button", "Click", __FILE__, __LINE__);
    // The link comes from the service: only web addresses are opened.
    tvc_open_web_link(m_detailLink, kModule);
    accept();
}

// Climbs the parent chain and stops before the dialog itself. Widgets in the page stack give true;
// the title, the buttons and a null widget give false.
bool TVCNoticeView::isInCustomControl(QWidget *widget) const
{
    for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w == m_pages || (m_browser && w == m_browser))
            return true;
    }
    return false;
}
