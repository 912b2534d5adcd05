/*
 * Shows one message at a time in a label of fixed width and hides it after 5000 ms or on a left
 * click. showMsg restarts the timer, picks the style through a property and fits the label to the
 * text, but it does not show the label; that is left to the caller.
 */
#include "TVCToastMsgPopup.h"

#include "frontkit.h"
#include "TVCDpiHelper.h"
#include "TVCLivingMsgView.h"

#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

TVCToastMsgPopup::TVCToastMsgPopup(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("TVCToastMsgPopup"));
    resize(400, 70);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setTextFormat(Qt::AutoText);
    setScaledContents(true);
    setWordWrap(true);
    // Outside texts: links open only through the web-scheme check.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, &tvc_open_msg_link);
    TVCDpiHelper().setFixedWidth(this, 325);
    setFixedWidth(325);

    hideTimer = new QTimer(this);
    // The timer is not single-shot, so it has to be stopped here or it would fire every 5000 ms.
    connect(hideTimer, &QTimer::timeout, this, [this]() {
        hideTimer->stop();
        hide();
    });
    tvc_flush_style(this);
}

TVCToastMsgPopup::~TVCToastMsgPopup() = default;

void TVCToastMsgPopup::showMsg(const QString &value, int type)
{
    // Time left over from an earlier message must not cut the new one short.
    if (hideTimer->isActive())
        hideTimer->stop();
    hideTimer->start(5000);
    if (type == 1)
        setProperty("toastWaning", false);
    else if (type == 2 || type == 3)
        setProperty("toastWaning", true);
    tvc_flush_style(this);
    setText(value);
    // The width is fixed, so the fit to the wrapped text changes the height.
    adjustSize();
}

void TVCToastMsgPopup::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        hide();
    QLabel::mousePressEvent(event);
}
