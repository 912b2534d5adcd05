/*
 * Builds a centred row with one icon button per default platform and starts the login for the one
 * that is clicked. Each button has a hover button, shown by eventFilter while the pointer is over
 * the platform button, and it is the hover button whose click reaches runBtnCMD. The platform
 * travels as the channel_name property of that hover button. Icons are painted for one dpi factor
 * and painted again when it changes.
 */
#include "DefaultPlatformsAddList.h"

#include "ChannelCommonFunctions.h"
#include "ChannelsAddWin.h"
#include "PlatformHoverButtons.h"
#include "TVCDpiHelper.h"
#include "channel-data.h"
#include "pixmap-helpers.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QThreadPool>
#include <QToolButton>
#include <QVariant>

using namespace ChannelData;

namespace {

const QSize kIconSize(90, 33);

// A name containing "Custom RTMP" has a fixed picture. For the others the resource is searched by
// name between a "btn-mych" prefix and an svg ending, and the result may be empty.
QString buttonImage(const QString &name)
{
    if (name.contains(QStringLiteral("Custom RTMP")))
        return channel_data::g_defaultRTMPAddButtonIcon;
    return getPlatformImageFromName(name, QStringLiteral("btn-mych.+"), QStringLiteral("\\.svg"));
}

// Dynamic property holding the factor the icon was last painted for. While it is unset it reads as
// 0, so the first call for a real factor does paint.
constexpr const char *kPaintedDpi = "paintedDpi";

void paintButton(QToolButton *button, const QString &image, double dpi)
{
    // The first show's pass asks again for the factor the button was made with.
    if (button->property(kPaintedDpi).toDouble() == dpi)
        return;
    button->setProperty(kPaintedDpi, dpi);
    const QSize size = TVCDpiHelper::calculate(dpi, kIconSize);
    // A platform without its image keeps an empty icon and still works.
    button->setIcon(image.isEmpty() ? QIcon() : QIcon(tvc_shared_paint_svg(image, size)));
    button->setIconSize(size);
}

} // namespace

DefaultPlatformsAddList::DefaultPlatformsAddList(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DefaultPlatformsAddList"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setWindowTitle(QCoreApplication::translate("DefaultPlatformsAddList", "Form"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Equal stretches here and after the content keep the buttons in the middle.
    row->addStretch(1);
    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("ContentFrame"));
    content->setFrameShape(QFrame::NoFrame);
    content->setMinimumSize(0, 0);
    m_platformsLayout = new QHBoxLayout(content);
    m_platformsLayout->setObjectName(QStringLiteral("DefaultPlatformsLayout"));
    m_platformsLayout->setContentsMargins(0, 0, 0, 0);
    m_platformsLayout->setSpacing(0);
    row->addWidget(content);
    row->addStretch(1);

    for (const QString &name : getDefaultPlatforms()) {
        auto *button = new QToolButton(content);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setObjectName(name);
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(this);
        const QString image = buttonImage(name);
        paintButton(button, image, TVCDpiHelper::getDpi(this));
        // The picture's path is captured by value, so a dpi change repaints without searching the
        // resources again.
        TVCDpiHelper().notifyDpiChanged(button, [button, image](double dpi) { paintButton(button, image, dpi); });
        QToolButton *hover = createHoverButton(button, name);
        // Queued, so the login starts from the event loop once the hover button has finished
        // handling its click. sender() still names that button in a queued slot.
        connect(hover, &QToolButton::clicked, this, &DefaultPlatformsAddList::runBtnCMD, Qt::QueuedConnection);
        m_platformsLayout->addWidget(button);
    }
    auto *space = new QLabel(content);
    space->setObjectName(QStringLiteral("spaceLabel"));
    m_platformsLayout->addWidget(space);
}

DefaultPlatformsAddList::~DefaultPlatformsAddList() = default;

void DefaultPlatformsAddList::findPicturesAhead()
{
    // The pictures themselves are drawn by the row: text drawn on another thread comes out a
    // shade different.
    QThreadPool::globalInstance()->start([]() {
        for (const QString &name : getDefaultPlatforms())
            buttonImage(name);
    });
}

// Shows or hides the hover button with the pointer. Returning true keeps the hover event from the
// platform button; when the hover button is absent or disabled, the event goes on as usual.
bool DefaultPlatformsAddList::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (button && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        QToolButton *hover = hoverButtonOf(button);
        if (hover && hover->isEnabled()) {
            hover->setVisible(event->type() == QEvent::HoverEnter);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void DefaultPlatformsAddList::runBtnCMD()
{
    // The fallback "add" is used when the sender carries no channel name.
    const QString name = getPropertyString(sender(), "channel_name", QStringLiteral("add"));
    // Kept in a local variable because constData() points into it during the log call.
    const QByteArray controls = (QStringLiteral("Default Platform") + name).toUtf8();
    tvc_ui_step(false, "Channels", controls.constData(), "clicked", __FILE__, __LINE__);
    loginAndAddChannel(name);
}

void DefaultPlatformsAddList::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(QCoreApplication::translate("DefaultPlatformsAddList", "Form"));
}
