#include "TVCLiveInfoBase.h"

#include "PointerState.h"
#include "KeyboardState.h"
#include "ResolutionGuidePage.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformKinds.h"
#include "live-objects.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <qpa/qplatformnativeinterface.h>

#include <X11/keysym.h>

namespace {

// Follows Alt and F4 through the program's own key events.
class AltF4Tracker : public QObject {
public:
    static AltF4Tracker *instance()
    {
        static QPointer<AltF4Tracker> tracker;
        if (!tracker && qApp) {
            tracker = new AltF4Tracker(qApp);
            qApp->installEventFilter(tracker);
        }
        return tracker;
    }
    bool held() const { return alt && f4; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool down = event->type() == QEvent::KeyPress;
            if (key->key() == Qt::Key_Alt)
                alt = down;
            else if (key->key() == Qt::Key_F4)
                f4 = down;
            if (key->modifiers().testFlag(Qt::AltModifier) && down)
                alt = true;
            break;
        }
        case QEvent::ApplicationDeactivate:
            alt = f4 = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    bool alt = false;
    bool f4 = false;
};

} // namespace

bool tvc_alt_f4_held_down()
{
    if (AltF4Tracker *tracker = AltF4Tracker::instance(); tracker && tracker->held())
        return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    void *display = native ? native->nativeResourceForIntegration("display") : nullptr;
    return tvc::platform::keysHeldDown(display, {{XK_Alt_L, XK_Alt_R}, {XK_F4}});
}

TVCLiveInfoBase::TVCLiveInfoBase(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), platform(platform_)
{
    AltF4Tracker::instance();
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42)});
    dpiHelper.setFixedSize(this, QSize(720, 710));
    setHasCloseButton(false);
    setResizeEnabled(false);
}

TVCLiveInfoBase::~TVCLiveInfoBase()
{
    hideLoading();
}

void TVCLiveInfoBase::showLoading(QWidget *target)
{
    hideLoading();
    if (!target)
        return;
    isLoading = true;
    loadingTarget = target;

    auto *overlay = new QWidget(target);
    overlay->setObjectName(QStringLiteral("loadingBG"));
    overlay->setGeometry(0, 0, target->width(), target->height());
    overlay->show();
    loadingBG = overlay;

    auto *layout = new QHBoxLayout(overlay);
    auto *button = new QPushButton(overlay);
    button->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(button);
    button->show();
    loadingEvent.startLoadingTimer(button, 100);

    if (loadingTarget)
        loadingTarget->installEventFilter(this);
}

void TVCLiveInfoBase::hideLoading()
{
    isLoading = false;
    if (loadingTarget && tvc_object_is_valid(loadingTarget))
        loadingTarget->removeEventFilter(this);
    loadingTarget = nullptr;
    if (loadingBG && tvc_object_is_valid(loadingBG)) {
        loadingEvent.stopLoadingTimer();
        delete loadingBG.data();
    }
    loadingBG = nullptr;
}

void TVCLiveInfoBase::updateStepTitle(QPushButton *okButton)
{
    if (!okButton)
        return;
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const bool preparing = api && api->getLiveStatus() == TVCPlatformApi::PrepareLive;
    okButton->setProperty("prepareLive", preparing);
    okButton->style()->unpolish(okButton);
    okButton->style()->polish(okButton);
    if (!preparing)
        return;
    const int total = api->stepCount;
    const int step = platform ? platform->stepNumber : 0;
    okButton->setText(step == total ? tr("Live.Check.GoLive") : tr("Next"));
    if (total > 1)
        setWindowTitle(windowTitle() + QStringLiteral("(%1/%2)").arg(step).arg(total));
}

QString TVCLiveInfoBase::requiredFieldText(const QString &text)
{
    return QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                          "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
        .arg(text);
}

QFrame *TVCLiveInfoBase::createResolutionButtonsFrame()
{
    QFrame *frame = ::createResolutionButtonsFrame(this);
    if (auto *button = frame->findChild<QAbstractButton *>(QStringLiteral("ToResolutionBtn")))
        connect(button, &QAbstractButton::clicked, this, &TVCLiveInfoBase::onResolutionButtonClicked);
    return frame;
}

bool TVCLiveInfoBase::eventFilter(QObject *watched, QEvent *event)
{
    if (loadingBG && watched == loadingTarget && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        loadingBG->setGeometry(0, 0, size.width(), size.height());
    }
    return TVCDialogView::eventFilter(watched, event);
}

void TVCLiveInfoBase::closeEvent(QCloseEvent *event)
{
    if (tvc_alt_f4_held_down()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}

void TVCLiveInfoBase::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    if (platform)
        ResolutionGuidePage::checkResolutionForChannel(this, platform->getChannelUUID());
}

void TVCLiveInfoBase::onResolutionButtonClicked()
{
    ResolutionGuidePage::onResolutionButtonClicked(this);
}

QFrame *createResolutionButtonsFrame(QWidget *dialog)
{
    auto *frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("ResolutionFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *button = new PressRestoreButton<QCheckBox>(
        QCoreApplication::translate("ResolutionGuide", "ResolutionGuide.MainTitle"), frame);
    button->setObjectName(QStringLiteral("ToResolutionBtn"));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(button, 0, Qt::AlignRight);
    return frame;
}

int showLiveInfo(const QVariantMap &record, QWidget *parent)
{
    const TVCPlatformKind *kind =
        TVCPlatformKinds::byChannelName(record.value(QStringLiteral("channel_name")).toString());
    if (!kind || !kind->showLiveInfo)
        return 0;
    return kind->showLiveInfo(record.value(QStringLiteral("channel_uuid")).toString(), record, parent);
}
