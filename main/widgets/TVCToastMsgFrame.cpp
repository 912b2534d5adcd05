/*
 * Shows a read-only message whose frame grows in height to fit the wrapped text at a width set by
 * the caller. SetMessage and SetShowWidth queue resizeToContent, which measures the document,
 * resizes the frame and emits resizeFinished. ShowMsg starts the single-shot timer and queues the
 * showing; the timeout, the close button and HideMsg hide the frame again.
 */
#include "TVCToastMsgFrame.h"

#include "TVCDpiHelper.h"
#include "log-setup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QTextOption>

TVCToastMsgFrame::TVCToastMsgFrame(QWidget *parent) : QFrame(parent)
{
    hideTimer.setSingleShot(true);
    connect(&hideTimer, &QTimer::timeout, this, &QWidget::hide);
    setCursor(Qt::ArrowCursor);

    // The button stays out of the layout; resizeEvent places it in the top right corner, above the
    // text.
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("toastMsgCloseBtn"));
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QPushButton::clicked, this, [this]() {
        TVC_UI_STEP("main/giphy-sticker", "close toast button", "Click");
        if (hideTimer.isActive())
            hideTimer.stop();
        hide();
    });

    textEdit = new QTextEdit(this);
    textEdit->setObjectName(QStringLiteral("toastMsgEdit"));
    textEdit->setReadOnly(true);
    textEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    textEdit->setContextMenuPolicy(Qt::NoContextMenu);
    textEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    textEdit->setAlignment(Qt::AlignCenter);
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    textEdit->setCursor(Qt::ArrowCursor);
    textEdit->viewport()->setCursor(Qt::ArrowCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(textEdit);
}

TVCToastMsgFrame::~TVCToastMsgFrame()
{
    if (hideTimer.isActive())
        hideTimer.stop();
}

void TVCToastMsgFrame::SetMessage(const QString &text)
{
    QTextOption option = textEdit->document()->defaultTextOption();
    option.setAlignment(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textEdit->document()->setDefaultTextOption(option);
    // setText also accepts rich text, so GetMessage, which returns plain text, can differ from
    // what was passed in.
    textEdit->setText(text);
    QMetaObject::invokeMethod(this, &TVCToastMsgFrame::resizeToContent, Qt::QueuedConnection);
}

void TVCToastMsgFrame::SetShowWidth(int width)
{
    // The width is 0 until this is called, and resizeToContent uses it as it stands.
    showWidth = width;
    QMetaObject::invokeMethod(this, &TVCToastMsgFrame::resizeToContent, Qt::QueuedConnection);
}

void TVCToastMsgFrame::ShowMsg()
{
    raise();
    // Starting a running timer restarts it, so a repeated call gives the message the full 5000 ms
    // again.
    hideTimer.start(5000);
    QMetaObject::invokeMethod(
        this,
        [this]() {
            show();
            resizeToContent();
        },
        Qt::QueuedConnection);
}

void TVCToastMsgFrame::HideMsg()
{
    if (hideTimer.isActive())
        hideTimer.stop();
    hide();
}

QString TVCToastMsgFrame::GetMessage() const
{
    return textEdit->toPlainText();
}

void TVCToastMsgFrame::resizeEvent(QResizeEvent *event)
{
    const int margin = TVCDpiHelper::calculate(this, 7);
    closeButton->move(width() - closeButton->width() - margin, margin);
    closeButton->raise();
    QFrame::resizeEvent(event);
    // This resizes the frame from within its own resize event. It comes to rest because a resize
    // to the current size sends no further event.
    resizeToContent();
}

void TVCToastMsgFrame::resizeToContent()
{
    const QMargins margins = layout()->contentsMargins();
    // A document 40 high with layout margins of 10 above and below, and a calculated extra of 10,
    // gives 40 + 10 + 10 + 10 = 70.
    const int h = static_cast<int>(textEdit->document()->size().height() + margins.top() + margins.bottom() +
                                   TVCDpiHelper::calculate(this, 10));
    resize(showWidth, h);
    emit resizeFinished();
}
