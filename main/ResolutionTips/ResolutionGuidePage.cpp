#include "ResolutionGuidePage.h"

#include "tracelog.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kObjectName[] = "ResolutionGuidePage";

void report(QObject *context, const std::function<void(bool)> &callback, bool visible)
{
    if (callback)
        QMetaObject::invokeMethod(context, [callback, visible]() { callback(visible); }, Qt::QueuedConnection);
}

} // namespace

ResolutionGuidePage::ResolutionGuidePage(QWidget *parent) : QFrame(parent)
{
    setObjectName(QString::fromLatin1(kObjectName));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Recommended resolutions"), this);
    title->setObjectName(QStringLiteral("guideTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("guideClose"));
    connect(close, &QPushButton::clicked, this, &ResolutionGuidePage::closePage);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

ResolutionGuidePage *ResolutionGuidePage::find(QWidget *parent)
{
    return parent ? parent->findChild<ResolutionGuidePage *>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ResolutionGuidePage::showResolutionGuide(QWidget *parent, const std::function<void(bool)> &visibleChanged,
                                              bool visible)
{
    if (!parent)
        return;
    ResolutionGuidePage *page = find(parent);
    if (!visible) {
        if (page)
            page->closePage();
        return;
    }
    if (!page) {
        page = new ResolutionGuidePage(parent);
        page->m_visibleChanged = visibleChanged;
    }
    page->show();
    page->raise();
    report(parent, page->m_visibleChanged, true);
}

void ResolutionGuidePage::closePage()
{
    // The page leaves its parent's children at once, so a new one can open before it is deleted.
    QWidget *owner = parentWidget();
    owner->removeEventFilter(this);
    setObjectName(QString());
    report(owner, m_visibleChanged, false);
    close();
}

bool ResolutionGuidePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

// ---- the channel dialogs' entries (least forms until the resolution tips grow)
void ResolutionGuidePage::onResolutionButtonClicked(QWidget *widget)
{
    if (!widget)
        return;
    const QByteArray controls = (widget->objectName() + QStringLiteral(" Resolution button ")).toUtf8();
    tvc_ui_step(false, "ResolutionGuide", controls.constData(), "Clicked", __FILE__, __LINE__);
    showResolutionGuide(widget, {}, true);
}

void ResolutionGuidePage::checkResolutionForChannel(QWidget *widget, const QString &channelUuid)
{
    Q_UNUSED(widget)
    Q_UNUSED(channelUuid)
}

void ResolutionGuidePage::showTipForPlatform(QWidget *widget, const QString &platformName, int type)
{
    Q_UNUSED(widget)
    Q_UNUSED(platformName)
    Q_UNUSED(type)
}
