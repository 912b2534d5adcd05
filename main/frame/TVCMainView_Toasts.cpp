// The main frame's toasts: the store, the alert badge, the popup and the live message list.
#include "TVCMainView.h"

#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "TVCLivingMsgView.h"
#include "TVCPlatformTalvo.h"
#include "TVCFrontendApi.h"
#include "TVCToastButton.h"
#include "TVCToastMsgPopup.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

// The frontend event that announces the toast count.
constexpr int kToastCountEvent = 14;

// Outside texts enter rich text only escaped.
QString plainToHtml(const QString &text)
{
    // Escaping has to come first, since it would otherwise turn the inserted line breaks into
    // visible text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

// Without a badge the frontend event is not sent either; without a main window or its API the
// badge is still updated.
void announceCount(TVCToastButton *alert, int count)
{
    if (!alert)
        return;
    alert->setNum(count);
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main && main->api())
        main->api()->dispatchFrontendEvent(kToastCountEvent, {count});
}

} // namespace

void TVCMainView::toastMessage(int type, const QString &message)
{
    const QString html = plainToHtml(message);
    addToast(type, message, html, html);
}

void TVCMainView::toastMessageWithLink(int type, const QString &message, const QString &url, const QString &replaceText)
{
    const QString kept = TVCLivingMsgView::GetLinkText(message, url, replaceText);
    QString shown = message;
    // Replacing an empty string would insert replaceText around every character, so an empty url
    // leaves the message alone. The popup gets this text escaped, with no link in it.
    if (!url.isEmpty())
        shown.replace(url, replaceText);
    addToast(type, kept, kept, plainToHtml(shown));
}

void TVCMainView::addToast(int type, const QString &kept, const QString &listHtml, const QString &popupHtml)
{
    const QByteArray text = kept.toUtf8();
    // The text is an argument: a "%" in it is never read as a format.
    tvc_info(false, "main/notice", __FILE__, __LINE__, 1, "a new toast message:%s", text.constData());

    // One time serves both the stored message and its list item, so the two can be matched.
    const qint64 time = QDateTime::currentMSecsSinceEpoch();
    m_toastMessages.emplace(time, kept);
    announceCount(alertButton(), getToastCount());

    m_toastPopup->showMsg(popupHtml, type);
    placeToastPopup();

    // Kept in a named variable because fields gets a raw pointer into it, which must stay valid
    // until tvc_logex() returns.
    const QByteArray videoSeq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    tvc_log_fields_t fields{{"flow", "LiveStatus"}};
    if (!videoSeq.isEmpty())
        fields.emplace_back("videoSeq", videoSeq.constData());
    tvc_logex(false, TVC_LOG_INFO, "PlatformService", __FILE__, __LINE__, fields, 1, "%s", text.constData());

    m_livingMsgView->AddMsgItem(listHtml, time, type);
}

void TVCMainView::placeToastPopup()
{
    QWidget *area = content();
    // The content area's top right corner in this widget's coordinates. With the corner at (800,
    // 40), a popup 300 wide and a margin of 10, the popup goes to (490, 50).
    const QPoint corner = mapFromGlobal(area->mapToGlobal(QPoint(area->width(), 0)));
    const int margin = TVCDpiHelper::calculate(this, 10);
    // Shown before its width is read, since a widget not shown yet may not have its final size.
    m_toastPopup->show();
    m_toastPopup->move(corner.x() - m_toastPopup->width() - margin, corner.y() + margin);
    m_toastPopup->raise();
}

void TVCMainView::toastClear()
{
    m_toastPopup->hide();
    m_livingMsgView->ClearMsgItems();
    m_toastMessages.clear();
    announceCount(alertButton(), 0);
    // Delivers the events already posted now, not at the next turn of the event loop, so their
    // handlers run before this returns.
    QCoreApplication::sendPostedEvents();
}

void TVCMainView::setLivingMsgViewVisible(bool visible)
{
    m_livingMsgView->setViewVisible(visible);
}

void TVCMainView::on_alert_clicked()
{
    tvc_ui_step(false, "main/main-frame", "TVCMainView SideBar Alert Button", "Click", __FILE__, __LINE__);
    setLivingMsgViewVisible(!m_livingMsgView->isVisible());
}
