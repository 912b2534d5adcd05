/*
 * Fits text into widgets that may be too narrow for it, measuring with the widget's own font. One
 * label scrolls the text on a timer, while a label and a button cut it with an ellipsis, and a
 * combined label also reserves room for its child labels. The full text is stored apart from the
 * displayed one, so each resize starts again from the full text and a widened widget gets its
 * words back. Work that follows a resize is partly queued, with a guarded pointer in case the
 * widget is gone by then.
 */
#include "TVCLabel.h"

#include "TVCDpiHelper.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

namespace {

const QString kGap = QStringLiteral("   ");

int textWidth(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().horizontalAdvance(text);
}

QString elidedFor(const QWidget *widget, const QString &text)
{
    // Text exactly as wide as the widget stays whole: at width 80, a text of 80 is returned
    // unchanged and one of 81 is elided to 80.
    if (widget->width() < textWidth(widget, text))
        return widget->fontMetrics().elidedText(text, Qt::ElideRight, widget->width());
    return text;
}

} // namespace

TVCScrollingLabel::TVCScrollingLabel(QWidget *parent) : QLabel(parent) {}

TVCScrollingLabel::~TVCScrollingLabel()
{
    if (timerId != -1)
        killTimer(timerId);
}

void TVCScrollingLabel::SetText(const QString &newText)
{
    text = newText;
    decideScrolling();
    repaint();
}

void TVCScrollingLabel::decideScrolling()
{
    // New text or a new size restarts the scroll from the left edge.
    offset = 0;
    if (width() < textWidth(this, text)) {
        // timerId also serves as the mode: -1 means the text fits and paintEvent centres it, any
        // other value means it scrolls. The check prevents a second timer when already scrolling.
        if (timerId == -1)
            timerId = startTimer(100, Qt::CoarseTimer);
    } else if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
    }
}

void TVCScrollingLabel::handleScorllingText()
{
    ++offset;
    // One cycle is the text plus the gap. With a text of 100 and a gap of 12, offset 112 puts the
    // second copy where the first began, so the jump back to 0 does not show.
    if (offset > textWidth(this, text) + textWidth(this, kGap))
        offset = 0;
    repaint();
}

void TVCScrollingLabel::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId && isVisible())
        handleScorllingText();
    QLabel::timerEvent(event);
}

void TVCScrollingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect area = rect();
    if (timerId == -1) {
        // Centres by moving the left edge: for a rect from 0 to 199 and a text of 100, it lands at
        // (199 - 100) / 2 = 49.
        area.setLeft((area.right() - textWidth(this, text)) / 2);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        area.setLeft(-offset);
        // The second copy fills the space that the first leaves as it moves out to the left.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text + kGap + text);
    }
}

void TVCScrollingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    decideScrolling();
}

TVCLabel::TVCLabel(const QString &text, bool toolTipEnabled, QWidget *parent, bool elide)
    : TVCLabel(parent, toolTipEnabled, elide)
{
    SetText(text);
}

TVCLabel::TVCLabel(QWidget *parent, bool toolTipEnabled, bool elide)
    : QLabel(parent), toolTipEnabled(toolTipEnabled), elide(elide)
{
    // Wrapping and eliding exclude each other: an elided label stays on one line.
    setWordWrap(!elide);
}

void TVCLabel::SetText(const QString &text)
{
    fullText = text;
    showDisplayText();
    if (toolTipEnabled)
        setToolTip(text);
}

void TVCLabel::showDisplayText()
{
    setText(elide ? elidedFor(this, fullText) : fullText);
}

void TVCLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    QPointer<TVCLabel> self(this);
    // Queued so that the text changes after the resize has been handled; setText can ask for a new
    // layout.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->showDisplayText();
        },
        Qt::QueuedConnection);
}

TVCPushButton::TVCPushButton(const QString &text, QWidget *parent) : QPushButton(parent), fullText(text) {}

void TVCPushButton::setText(const QString &text)
{
    fullText = text;
    showElidedText();
}

void TVCPushButton::showElidedText()
{
    // The base version is named on purpose: this class's setText would overwrite fullText and call
    // back here.
    QPushButton::setText(elidedFor(this, fullText));
}

void TVCPushButton::resizeEvent(QResizeEvent *event)
{
    showElidedText();
    QPushButton::resizeEvent(event);
}

CombinedLabel::CombinedLabel(QWidget *parent) : QLabel(parent)
{
    additionalLabel = new QLabel(this);
    additionalLabel->setObjectName(QStringLiteral("additionalLabel"));
    middleLabel = new QLabel(this);
    middleLabel->setObjectName(QStringLiteral("middleLabel"));
    for (QLabel *child : {additionalLabel, middleLabel}) {
        child->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        child->hide();
    }
}

void CombinedLabel::SetText(const QString &newText)
{
    text = newText;
    UpdataUi();
}

void CombinedLabel::SetSpacing(int newSpacing)
{
    spacing = newSpacing;
    UpdataUi();
}

void CombinedLabel::SetAdditionalVisible(bool visible)
{
    additionalLabel->setVisible(visible);
    UpdataUi();
}

void CombinedLabel::SetMiddleVisible(bool visible)
{
    middleLabel->setVisible(visible);
    UpdataUi();
}

void CombinedLabel::fitAdditionalLabel()
{
    // The exact text width matters because UpdataUi subtracts the child's width from the room for
    // the main text.
    additionalLabel->setFixedSize(textWidth(additionalLabel, additionalText), height());
    UpdataUi();
}

void CombinedLabel::SetAdditionalText(const QString &newText)
{
    additionalText = newText;
    additionalLabel->setText(newText);
    QPointer<CombinedLabel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->fitAdditionalLabel();
        },
        Qt::QueuedConnection);
}

void CombinedLabel::UpdataUi()
{
    // The children's own flags: the label itself may not be shown yet.
    const bool additionalShown = !additionalLabel->isHidden();
    const bool middleShown = !middleLabel->isHidden();
    const int gap = TVCDpiHelper::calculate(this, spacing);

    // Example with width 200, gap 5, additional label 40 and middle label 10: 200 - 45 - 10 leaves
    // 145. A text elided to 145 puts the middle label at 150 and the additional one at 160, ending
    // at 200.
    int available = width();
    if (additionalShown) {
        available -= additionalLabel->width() + gap;
        if (middleShown)
            available -= middleLabel->width();
    }
    const QString shown =
        textWidth(this, text) > available ? fontMetrics().elidedText(text, Qt::ElideRight, available) : text;
    setText(shown);
    const int w = textWidth(this, shown);

    if (middleShown) {
        middleLabel->move(w + gap, (height() - middleLabel->height()) / 2);
        if (additionalShown)
            additionalLabel->move(gap + middleLabel->width() + w, (height() - additionalLabel->height()) / 2);
    } else if (additionalShown) {
        additionalLabel->move(gap + w, (height() - additionalLabel->height()) / 2);
    }
}

void CombinedLabel::resizeEvent(QResizeEvent *event)
{
    UpdataUi();
    QLabel::resizeEvent(event);
    QPointer<CombinedLabel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->additionalText.isEmpty())
                self->fitAdditionalLabel();
        },
        Qt::QueuedConnection);
}
