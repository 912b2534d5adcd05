/*
 * Shows the chat font scale between a minus and a plus button and turns clicks into a new scale. A
 * click runs step, which gets the neighbouring scale from TVCChatHelper, has it stored and sent
 * out, then refreshes the label and buttons through updateScale. The scale lives in the helper's
 * configuration; the frame keeps it only as label text.
 */
#include "TVCChatFontZoomFrame.h"

#include "TVCChatHelper.h"
#include "TVCDpiHelper.h"
#include "log-setup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
const char *kModule = "TVCChat";
}

TVCChatFontZoomFrame::TVCChatFontZoomFrame(QWidget *parent, QWidget *closeArea)
    : TVCWidgetDpiAdapterHelper<QFrame>(parent), m_closeArea(closeArea)
{
    setObjectName(QStringLiteral("TVCChatFontZoomFrame"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);
    m_minus = new QPushButton(this);
    m_minus->setObjectName(QStringLiteral("pushButton_minus"));
    m_sizeLabel = new QLabel(QStringLiteral("100%"), this);
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    m_sizeLabel->setAlignment(Qt::AlignCenter);
    m_plus = new QPushButton(this);
    m_plus->setObjectName(QStringLiteral("pushButton_plus"));
    layout->addWidget(m_minus);
    layout->addWidget(m_sizeLabel, 1);
    layout->addWidget(m_plus);

    TVCDpiHelper dpiHelper;
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(123)});
    updateScale(TVCChatHelper::instance()->getFontZoomScale());
    // Placement needs the parent's position on the screen, so it waits for the first show. The DPI
    // callback skips that first call and places the frame again when the scaled offsets change.
    notifyFirstShow([this]() { moveUnderParent(); });
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        if (!firstShow)
            moveUnderParent();
    });
    connect(m_minus, &QPushButton::clicked, this, [this]() {
        TVC_UI_STEP(kModule, "TVCChat Dialog font size minus", "Click");
        step(false);
    });
    connect(m_plus, &QPushButton::clicked, this, [this]() {
        TVC_UI_STEP(kModule, "TVCChat Dialog font size plus", "Click");
        step(true);
    });
    installEventFilter(this);
    TVC_INFO(kModule, "%s", "TVCChat Dialog font size frame shown");
}

TVCChatFontZoomFrame::~TVCChatFontZoomFrame() = default;

void TVCChatFontZoomFrame::step(bool larger)
{
    TVCChatHelper *helper = TVCChatHelper::instance();
    // The next scale is counted from the stored one, so fetch it before sendFontScaleSize
    // overwrites that value.
    const int scale = helper->getNextScale(larger);
    helper->sendFontScaleSize(scale);
    updateScale(scale);
}

void TVCChatFontZoomFrame::updateScale(int scale)
{
    // 1 means the largest scale and 2 the smallest; at either end the button that leads no further
    // is disabled.
    const int limit = TVCChatHelper::instance()->scaleLimitState(scale);
    m_plus->setEnabled(limit != 1);
    m_minus->setEnabled(limit != 2);
    m_sizeLabel->setText(QStringLiteral("%1%").arg(scale));
}

void TVCChatFontZoomFrame::moveUnderParent()
{
    QWidget *button = parentWidget();
    if (!button)
        return;
    // With unscaled offsets, a bottom right corner at (500, 300) puts the frame at (326, 306).
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    move(corner + QPoint(-TVCDpiHelper::calculate(this, 174), TVCDpiHelper::calculate(this, 6)));
}

bool TVCChatFontZoomFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
        const auto hits = [&global](const QWidget *widget) {
            // A close area that has been deleted reads as null through its QPointer and counts as
            // not hit.
            return widget && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
        };
        if (hits(parentWidget()) || hits(m_closeArea)) {
            // Queued, so the frame does not close while it is still handling this press.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        }
    }
    return TVCWidgetDpiAdapterHelper<QFrame>::eventFilter(watched, event);
}
