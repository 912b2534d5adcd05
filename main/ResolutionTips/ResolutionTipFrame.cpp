/*
 * Shows a text in a speech bubble beside a chosen widget and keeps the bubble's size, place and
 * picture in step. Text goes into a word-wrapped label; updatePosition then measures it, resizes
 * the frame and moves it next to the align widget, and repeats this once by timer. A size change
 * leads to resizeEvent, which redraws the cached image that paintEvent copies to the screen. Set
 * the align widget and the text before updatePosition or delayShow, since setting them moves
 * nothing by itself.
 */
#include "ResolutionTipFrame.h"

#include "TVCDpiHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

ResolutionTipFrame::ResolutionTipFrame(QWidget *parent) : QFrame(parent), m_colour(QStringLiteral("#666666"))
{
    setMouseTracking(true);
    auto *layout = new QHBoxLayout(this);
    // Room on the right for the arrow.
    layout->setContentsMargins(10, 6, 22, 6);
    layout->setSpacing(4);
    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("ContentLabel"));
    // Platform names come from outside: the tip shows text, never markup.
    m_content->setTextFormat(Qt::PlainText);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->setMouseTracking(true);
    auto *buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("ButtonFrame"));
    buttons->setMouseTracking(true);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_close = new QPushButton(buttons);
    m_close->setObjectName(QStringLiteral("CloseBtn"));
    m_close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_close->setMouseTracking(true);
    buttonLayout->addWidget(m_close, 0, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(m_content, 1);
    layout->addWidget(buttons, 0, Qt::AlignRight | Qt::AlignTop);
    connect(m_close, &QPushButton::clicked, this, &ResolutionTipFrame::on_CloseBtn_clicked);
    // The text wraps at the width that the fitting measures with.
    m_content->setFixedWidth(TVCDpiHelper::calculate(this, 205));
    // Starts from the narrowest width that holds label and button, because adjustToText keeps the
    // larger of the current and the minimum width and so does not shrink the frame.
    resize(minimumSizeHint().width(), height());
}

void ResolutionTipFrame::setAlignWidget(QWidget *widget)
{
    m_alignWidget = widget;
}

void ResolutionTipFrame::setText(const QString &text)
{
    m_content->setText(text);
}

QString ResolutionTipFrame::text() const
{
    return m_content->text();
}

void ResolutionTipFrame::updatePosition()
{
    adjustToText();
    scheduleAdjust();
}

void ResolutionTipFrame::delayShow(bool visible, int time)
{
    // The frame is the timer's context object, so a pending show or hide is dropped when the frame
    // is destroyed first.
    QTimer::singleShot(time, this, [this, visible]() {
        setVisible(visible);
        if (visible)
            updatePosition();
    });
}

void ResolutionTipFrame::on_CloseBtn_clicked()
{
    close();
}

void ResolutionTipFrame::adjustToText()
{
    const QFontMetrics metrics(m_content->font());
    QString measured = m_content->text();
    measured.replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral(" "));
    const int available = TVCDpiHelper::calculate(this, 205) - metrics.leftBearing(QLatin1Char('c'))
                          - metrics.rightBearing(QLatin1Char('c'));
    const int textHeight =
        metrics.boundingRect(QRect(0, 0, available, 800), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, measured)
            .height();
    resize(qMax(width(), minimumSizeHint().width()), TVCDpiHelper::calculate(this, 24) + metrics.leading() + textHeight);
    alignToWidget();
}

void ResolutionTipFrame::alignToWidget()
{
    // The align widget is held in a QPointer and reads as null once destroyed; the bubble then
    // stays where it is.
    if (!parentWidget() || !m_alignWidget)
        return;
    // In the align widget's own coordinates: a bubble 60 high beside a button 20 high gets y =
    // -20, so it stands out 20 above and 20 below.
    const QPoint local(-frameGeometry().width(), -((height() - m_alignWidget->height()) / 2));
    const QPoint global = m_alignWidget->mapToGlobal(local);
    move(isWindow() ? global : parentWidget()->mapFromGlobal(global));
}

void ResolutionTipFrame::scheduleAdjust()
{
    // The timer is made on first use and start() restarts a running one, so several calls within
    // 200 ms end in one late fit.
    if (!m_adjustTimer) {
        m_adjustTimer = new QTimer(this);
        m_adjustTimer->setSingleShot(true);
        m_adjustTimer->setInterval(200);
        connect(m_adjustTimer, &QTimer::timeout, this, &ResolutionTipFrame::adjustToText, Qt::QueuedConnection);
    }
    m_adjustTimer->start();
}

void ResolutionTipFrame::updateBubbleImage()
{
    // The body ends 17 pixels before the right edge, exactly where the arrow's base lies (tip at
    // width - 9, base 8 further left). At width 240 both meet at x = 223, so united() gives one
    // outline without a gap.
    const QRectF r = QRectF(0, 0, width(), height()).adjusted(1, 1, -17, -1);
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    const QPointF p(width() - 9, height() / 2.0);
    QPainterPath arrow(p);
    arrow.lineTo(p.x() - 2, p.y() - 2);
    arrow.lineTo(p.x() - 8, p.y() - 7.5);
    arrow.lineTo(p.x() - 8, p.y() + 7.5);
    arrow.lineTo(p.x() - 2, p.y() + 2);
    arrow.closeSubpath();
    path = path.united(arrow);
    QImage image(size(), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path);
    painter.fillPath(path, m_colour);
    painter.end();
    m_path = path;
    m_image = image;
}

void ResolutionTipFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, m_image);
}

void ResolutionTipFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    updateBubbleImage();
}

void ResolutionTipFrame::changeEvent(QEvent *event)
{
    // A language change puts the standard tip text in place of whatever setText gave.
    if (event->type() == QEvent::LanguageChange) {
        m_content->setText(QCoreApplication::translate("ResolutionTipFrame", "Resolution.ButtonTips"));
        m_close->setText(QString());
    }
    QFrame::changeEvent(event);
}
