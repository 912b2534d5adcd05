#include "ResolutionGuidePage.h"

#include "TVCMainWindow.h"
#include "TVCSyncServerManager.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <obs.h>
#include <util/config-file.h>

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

// ---- the platforms' preferred resolutions
QString ResolutionGuidePage::getPreferResolutionString(const QString &platformName)
{
    // least form: the policy library's guide list only; the built-in default list waits for
    // the guide page's data side.
    for (const QVariant &item : TVCSyncServerManager::instance()->getResolutionGuide()) {
        const QVariantMap entry = item.toMap();
        if (!entry.isEmpty()
            && entry.value(QStringLiteral("channel_name")).toString().compare(platformName, Qt::CaseInsensitive) == 0)
            return entry.value(QStringLiteral("PreferResolution")).toString();
    }
    return QStringLiteral("(1280x720/30FPS)");
}

bool ResolutionGuidePage::applyPreferResolution(const QString &platformName)
{
    // Width, height and frame rate are the first three runs of digits.
    QList<uint> numbers;
    QRegularExpressionMatchIterator runs = QRegularExpression(QStringLiteral("\\d+")).globalMatch(
        getPreferResolutionString(platformName));
    while (runs.hasNext() && numbers.size() < 3)
        numbers << runs.next().captured().toUInt();
    while (numbers.size() < 3)
        numbers << 0;
    const int bitrate = platformName.contains(QLatin1String("Kelto Shopping LIVE"), Qt::CaseInsensitive) ? 2500 : 0;

    TVCMainWindow *main = TVCMainWindow::Get();
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!profile || tvc_is_output_actived())
        return false;
    config_set_uint(profile, "Video", "OutputCX", numbers[0]);
    config_set_uint(profile, "Video", "OutputCY", numbers[1]);
    config_set_uint(profile, "Video", "FPSType", 1);
    config_set_uint(profile, "Video", "FPSInt", numbers[2]);
    config_set_uint(profile, "Video", "BaseCX", numbers[0]);
    config_set_uint(profile, "Video", "BaseCY", numbers[1]);
    config_save_safe(profile, "tmp", nullptr);
    main->ResetVideo();
    main->setStatusBarVideoInfo();
    if (bitrate <= 0)
        return true;

    config_set_int(profile, "SimpleOutput", "VBitrate", bitrate);
    config_save_safe(profile, "tmp", nullptr);
    char path[512];
    if (main->GetProfilePath(path, sizeof(path), "streamEncoder.json") <= 0)
        return false;
    obs_data_t *settings = obs_data_create_from_json_file_safe(path, "bak");
    if (!settings)
        settings = obs_data_create();
    obs_data_set_int(settings, "bitrate", bitrate);
    obs_data_save_json_safe(settings, path, "tmp", "bak");
    obs_data_release(settings);
    return true;
}

void ResolutionGuidePage::onApplyResolution()
{
    // least form: the guide's apply step is the guide page itself until the page grows one.
    QWidget *main = TVCMainWindow::Get();
    if (main)
        QMetaObject::invokeMethod(main, [main]() { showResolutionGuide(main, {}, true); }, Qt::QueuedConnection);
}
