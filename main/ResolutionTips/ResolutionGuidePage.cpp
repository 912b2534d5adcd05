/*
 * Looks up a preferred resolution for each platform, writes a chosen one into the current profile,
 * and warns when the profile's resolution is not allowed. The static functions carry the data: an
 * entry's text is parsed into a ResolutionInfo, whose apply() writes the video settings and then
 * the bit rate. showResolutionGuide builds the page over a parent widget and records it in g_page.
 * A row's signal then leads to onUserSelectedResolution, which parses, asks, writes, closes the
 * page and runs the caller's callback. Writes are refused while an output is active, and the page
 * answers a refused write with a notice and closes. The close button, a hidden main view and a
 * newly opened guide all end in closePage, so that the caller is told once.
 */
#include "ResolutionGuidePage.h"

#include "profile-output.h"
#include "ResolutionGuideItem.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "channel-platform-names.h"
#include "TVCDpiHelper.h"
#include "TVCMainWindow.h"
#include "TVCSyncServerManager.h"
#include "TVCVarnoData.h"
#include "account-helpers.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <obs.h>
#include <climits>
#include <util/config-file.h>

namespace {

const char kDefaultResources[] = ":/Configs/DefaultResources";
const char kShoppingLive[] = "Kelto Shopping LIVE";
constexpr int kShoppingBitrate = 2500;
constexpr int kNoticeMs = 5000;
constexpr int kSpaceDelayMs = 500;

// Clears itself when the page is destroyed, so the static functions can test it without being told
// of the deletion.
QPointer<ResolutionGuidePage> g_page;

// Queued, so the callback runs only after the current event handler or close has finished. It is
// copied into the call and so does not depend on the page; Qt drops the call if context is
// destroyed first.
void report(QObject *context, const std::function<void(bool)> &callback, bool visible)
{
    if (callback)
        QMetaObject::invokeMethod(context, [callback, visible]() { callback(visible); }, Qt::QueuedConnection);
}

QByteArray readDefaultGuide()
{
    const QDir folder(QString::fromLatin1(kDefaultResources));
    // Sorted by name, so the choice is stable when several files match: the first one that can be
    // read wins, and an unreadable one only moves the search on.
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        if (!name.contains(QLatin1String("ResolutionGuide"), Qt::CaseInsensitive))
            continue;
        QByteArray data;
        if (tvc_read_file_data(data, folder.filePath(name)))
            return data;
    }
    return {};
}

// Null while there is no main window. A non-null profile therefore also proves that the main
// window exists, which the setters below rely on when they use main.
config_t *profileConfig()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    return main ? main->GetProfileConfig() : nullptr;
}

QString text(const char *context, const char *key)
{
    return QCoreApplication::translate(context, key);
}

} // namespace

// ---- the guide data
bool ResolutionInfo::apply(bool setBase) const
{
    if (!isValid())
        return false;
    // Video comes first, and a refusal here leaves the bit rate untouched. If only the bit rate
    // then fails, the result is false although the new size and frame rate are already in the
    // profile.
    if (!ResolutionGuidePage::setVideoResolution(int(width), int(height), fps, setBase))
        return false;
    return bitrate <= 0 || ResolutionGuidePage::setVideoBitrate(bitrate);
}

// Hands out the shared list itself, so a change made by a caller is seen by all later readers.
QVariantList &ResolutionGuidePage::getResolutionGuideList()
{
    static QVariantList list;
    // Only a non-empty list is kept. While both sources yield nothing, each call tries them again,
    // so an early call does not fix an empty guide for the whole run.
    if (!list.isEmpty())
        return list;
    list = TVCSyncServerManager::instance()->getResolutionGuide();
    if (list.isEmpty())
        tvc_json_bytes_to_list(readDefaultGuide(), list);
    return list;
}

QString ResolutionGuidePage::getPreferResolutionString(const QString &platformName)
{
    // The first entry with a matching name decides, even if it has no "PreferResolution": the
    // result is then an empty string, not the default, and it parses to an invalid record.
    for (const QVariant &item : getResolutionGuideList()) {
        const QVariantMap entry = item.toMap();
        if (!entry.isEmpty()
            && entry.value(QStringLiteral("channel_name")).toString().compare(platformName, Qt::CaseInsensitive) == 0)
            return entry.value(QStringLiteral("PreferResolution")).toString();
    }
    // A portrait-only platform cannot take the landscape default.
    if (platformName.compare(QLatin1String(kShoppingLive), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(720x1280/30FPS)");
    return QStringLiteral("(1280x720/30FPS)");
}

// "(1280x720/30FPS)" gives the runs 1280, 720 and 30. "1920x1080" has only two, so fps becomes 0
// and isValid() is false. A run too large for uint converts to 0 and fails in the same way.
ResolutionInfo ResolutionGuidePage::parseResolution(const QString &text)
{
    QList<uint> numbers;
    QRegularExpressionMatchIterator runs = QRegularExpression(QStringLiteral("\\d+")).globalMatch(text);
    while (runs.hasNext() && numbers.size() < 3)
        numbers << runs.next().captured().toUInt();
    while (numbers.size() < 3)
        numbers << 0;
    ResolutionInfo info;
    info.width = numbers[0];
    info.height = numbers[1];
    // A frame rate beyond int reads as 0, so the record stays invalid.
    info.fps = numbers[2] <= uint(INT_MAX) ? int(numbers[2]) : 0;
    return info;
}

ResolutionInfo ResolutionGuidePage::getPreferResolution(const QString &platformName)
{
    return parseResolution(getPreferResolutionString(platformName));
}

QString ResolutionGuidePage::platformKey(const QString &platformName)
{
    // Lower case must come first, because the pattern would otherwise strip the capitals as well.
    // Letters outside a-z are dropped, so a localized name is no use as a key.
    return platformName.toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9_]+")));
}

// The defaults differ by what is missing: an unlisted platform or a missing profile counts as
// supported, but a listed platform without the current output size does not.
bool ResolutionGuidePage::isCurrentResolutionSupported(const QString &platformName, int dataType)
{
    // Taken once, so later remote-configuration updates are seen.
    static const QVariantMap &rtmpPolicy = TVCVarnoData::instance()->getRtmpResolutionFps();
    const QString key = platformKey(platformName);
    // Type 3 is checked against the RTMP policy and every other type against the active platforms'
    // policy. Both maps are looked up with the same platformKey form.
    const QVariantMap platformPolicy =
        dataType == 3 ? QVariantMap() : TVCSyncServerManager::instance()->getActivePlatformsResolutionFPS();
    const QVariantMap &policies = dataType == 3 ? rtmpPolicy : platformPolicy;
    if (!policies.contains(key))
        return true;
    config_t *profile = profileConfig();
    if (!profile)
        return true;
    const QString size = QStringLiteral("%1x%2")
                             .arg(config_get_uint(profile, "Video", "OutputCX"))
                             .arg(config_get_uint(profile, "Video", "OutputCY"));
    const QVariantMap policy = policies.value(key).toMap();
    if (!policy.contains(size))
        return false;
    const QString fps = QString::number(config_get_int(profile, "Video", "FPSInt"));
    const QVariant value = policy.value(size);
    // A size may carry one frame rate as a string or several as a list. At 30 FPS both "30" and a
    // list of "30" and "60" pass, while "60" alone does not.
    if (value.type() == QVariant::String)
        return value.toString() == fps;
    return value.toStringList().contains(fps);
}

bool ResolutionGuidePage::setVideoResolution(int width, int height, int fps, bool setBase)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    config_t *profile = profileConfig();
    // Checked before the first write, so a refusal leaves the profile exactly as it was.
    if (!profile || tvc_is_output_actived())
        return false;
    config_set_uint(profile, "Video", "OutputCX", uint64_t(width));
    config_set_uint(profile, "Video", "OutputCY", uint64_t(height));
    // Type 1 selects the integer frame rate, the form that FPSInt holds and
    // isCurrentResolutionSupported reads back.
    config_set_uint(profile, "Video", "FPSType", 1);
    config_set_uint(profile, "Video", "FPSInt", uint64_t(fps));
    // Giving the base canvas the same size as the output means that the picture is not scaled
    // between the two. Without setBase the canvas keeps its old size.
    if (setBase) {
        config_set_uint(profile, "Video", "BaseCX", uint64_t(width));
        config_set_uint(profile, "Video", "BaseCY", uint64_t(height));
    }
    config_save_safe(profile, "tmp", nullptr);
    // Comes after the values are set, since the video is rebuilt from the profile; the status bar
    // is refreshed last so that it shows the new state.
    main->ResetVideo();
    main->setStatusBarVideoInfo();
    return true;
}

bool ResolutionGuidePage::setVideoBitrate(int bitrate)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    config_t *profile = profileConfig();
    if (!profile || tvc_is_output_actived())
        return false;
    // The bit rate is kept in two places, the simple output section of the profile and the stream
    // encoder's JSON file, and both are updated so that they agree.
    config_set_int(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate, bitrate);
    config_save_safe(profile, "tmp", nullptr);
    // Starts from the settings already in the file, so only "bitrate" changes and the other
    // encoder options are written back as they were.
    obs_data_t *settings = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
    obs_data_set_int(settings, "bitrate", bitrate);
    char path[512];
    const bool formed = main->GetProfilePath(path, sizeof(path), ProfileOutput::kStreamEncoderFile) > 0;
    if (formed)
        obs_data_save_json_safe(settings, path, "tmp", "bak");
    // Releases the reference on both paths, whether or not a file path could be formed. A false
    // result means that the encoder file was not written, though the profile already holds the new
    // value.
    obs_data_release(settings);
    return formed;
}

int ResolutionGuidePage::platformBitrate(const QString &platformName)
{
    // Matches the name anywhere in the text, ignoring case, so extra words around it still give
    // 2500. The 0 for other platforms makes apply() skip the bit rate.
    return platformName.contains(QLatin1String(kShoppingLive), Qt::CaseInsensitive) ? kShoppingBitrate : 0;
}

bool ResolutionGuidePage::applyPreferResolution(const QString &platformName)
{
    // Parsing leaves bitrate at 0, so it is filled in afterwards. With no guide entry, "Kelto
    // Shopping LIVE" ends up as 720 by 1280 at 30 FPS with a bit rate of 2500.
    ResolutionInfo info = getPreferResolution(platformName);
    info.bitrate = platformBitrate(platformName);
    return info.apply(true);
}

// ---- the notices
void ResolutionGuidePage::showOutputActiveNotice()
{
    ResolutionTipInfo tip;
    tvc_resolution_tip_update_text(tip);
    QWidget *main = tvc_get_main_view();
    // Nothing to say when no output runs any more.
    if (!main || tip.text.isEmpty())
        return;
    const QString message = tip.text;
    // The view may be destroyed before the queued call runs, so it is held weakly and tested again
    // there. Queuing also lets the caller finish, for example closing the page, before the alert
    // appears.
    QPointer<QWidget> view = main;
    QMetaObject::invokeMethod(
        main,
        [view, message]() {
            if (view)
                TVCAlertView::warning(view, text("ResolutionGuidePage", "Notice"), message, QDialogButtonBox::Ok,
                                      QDialogButtonBox::Ok);
        },
        Qt::QueuedConnection);
}

void ResolutionGuidePage::checkResolutionForChannel(QWidget *widget, const QString &channelUuid)
{
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    // No notice is given during a live broadcast, whatever the channel.
    if (!widget || !channels || channels->isLiving())
        return;
    const QVariantMap info = channels->getChannelInfo(channelUuid);
    // A channel without "data_type" counts as type 1. Type 1 is checked only when its user status
    // is 1; other types are checked regardless of status.
    const int dataType = info.contains(QStringLiteral("data_type")) ? info.value(QStringLiteral("data_type")).toInt() : 1;
    const QString name = info.value(QStringLiteral("channel_name")).toString();
    if (channels->getChannelUserStatus(channelUuid) == 1 || dataType != 1)
        showTipForPlatform(widget, name, dataType);
}

void ResolutionGuidePage::showTipForPlatform(QWidget *widget, const QString &platformName, int type)
{
    if (!widget || isCurrentResolutionSupported(platformName, type))
        return;
    // The raw name served the policy lookup and only the displayed text is translated. Passing a
    // translated name to the check could miss the policy and count as supported.
    showInvalidResolutionTip(widget, ChannelData::translatePlatformName(platformName));
}

void ResolutionGuidePage::showInvalidResolutionTip(QWidget *widget, const QString &localizedName)
{
    if (!widget)
        return;
    auto *frame = new QFrame(widget, Qt::SubWindow);
    frame->setObjectName(QStringLiteral("CheckInvalidTipFrame"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(text("ResolutionGuidePage", "ResolutionGuide.InvalidResolution").replace(QLatin1String("%1"), localizedName), frame);
    label->setObjectName(QStringLiteral("CheckInvalidTip"));
    // Platform names come from outside: plain text only.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto *close = new QPushButton(frame);
    close->setObjectName(QStringLiteral("CheckInvalidTipCloseBtn"));
    close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(label, 1, Qt::AlignTop);
    layout->addWidget(close, 0, Qt::AlignTop);
    // Deletion is deferred because the clicked button is a child of the frame and is still
    // emitting its signal.
    QObject::connect(close, &QPushButton::clicked, frame, [frame]() {
        frame->hide();
        frame->deleteLater();
    });
    const double dpi = TVCDpiHelper::getDpi(widget);
    // The width leaves out 50 scaled units and the position starts at 25, so the margins left and
    // right are equal. The size is taken once and does not follow later resizing of the widget.
    frame->resize(widget->width() - TVCDpiHelper::calculate(dpi, 50), TVCDpiHelper::calculate(dpi, 61));
    frame->move(TVCDpiHelper::calculate(dpi, QPoint(25, 110)));
    frame->show();
    frame->raise();
    // The frame is the timer's context, so closing the notice earlier also cancels this call once
    // the frame is deleted.
    QTimer::singleShot(kNoticeMs, Qt::PreciseTimer, frame, [frame]() {
        frame->hide();
        frame->deleteLater();
    });
}

void ResolutionGuidePage::onResolutionButtonClicked(QWidget *widget)
{
    if (!widget)
        return;
    const QByteArray controls = (widget->objectName() + QStringLiteral(" Resolution button ")).toUtf8();
    tvc_ui_step(false, "ResolutionGuide", controls.constData(), "Clicked", __FILE__, __LINE__);
    // The dialog may be gone by the time the user picks a resolution, so the callback holds it
    // weakly. It runs only after a successful write; merely closing the guide leaves the dialog
    // open.
    QPointer<QWidget> dialog = widget;
    showResolutionGuide(widget, {}, true, [dialog]() {
        if (dialog)
            dialog->close();
        if (QWidget *main = tvc_get_main_view())
            main->activateWindow();
    });
}

void ResolutionGuidePage::onApplyResolution()
{
    QWidget *main = TVCMainWindow::Get();
    // The window is also the context of the queued call, so Qt drops the call if the window is
    // destroyed first.
    if (main)
        QMetaObject::invokeMethod(main, [main]() { showResolutionGuide(main, {}, true); }, Qt::QueuedConnection);
}

// ---- the page
void ResolutionGuidePage::showResolutionGuide(QWidget *parent, const std::function<void(bool)> &visibleChanged,
                                              bool visible, const std::function<void()> &applied,
                                              const ConfirmCallback &confirm)
{
    // Done before visible is tested, because a call with visible false is how callers close the
    // page. The old page is only scheduled for deletion here, and g_page is pointed at the new one
    // below.
    if (g_page)
        g_page->closePage();
    if (!visible)
        return;
    if (!parent)
        parent = tvc_get_main_view();
    if (!parent)
        return;
    auto *page = new ResolutionGuidePage(parent);
    g_page = page;
    // The callbacks must be in place before show(), since the Show event already reports true
    // through m_visibleChanged.
    page->m_visibleChanged = visibleChanged;
    page->m_applied = applied;
    page->m_confirm = confirm;
    page->show();
    page->raise();
}

ResolutionGuidePage *ResolutionGuidePage::find(QWidget *parent)
{
    // A closed page lives on until its deferred deletion, so m_closing is tested as well;
    // otherwise a page on its way out would be returned as open.
    return g_page && !g_page->m_closing && g_page->parentWidget() == parent ? g_page.data() : nullptr;
}

bool ResolutionGuidePage::confirmApplyResolution(const QString &platformName, const QString &resolution)
{
    const QString message = text("ResolutionGuidePage", "ResolutionGuide.QuestionContent")
                                .replace(QLatin1String("%1"), ChannelData::translatePlatformName(platformName))
                                .replace(QLatin1String("%2"), resolution);
    const TVCAlertView::Button answer = TVCAlertView::question(
        nullptr, text("ResolutionGuidePage", "Confirm"), message,
        TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, text("ResolutionGuidePage", "ResolutionGuide.ApplyNowBtn")},
         {QDialogButtonBox::Cancel, text("ResolutionGuidePage", "Cancel")}});
    // Anything but the apply button, including dismissing the question, counts as a refusal.
    return answer == QDialogButtonBox::Yes;
}

// Parent must not be null, as it supplies the DPI, the geometry and the resize events;
// showResolutionGuide checks this. The object names set below are also the keys by which
// updateTexts finds its widgets, so both must change together.
ResolutionGuidePage::ResolutionGuidePage(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ResolutionGuidePage"));
    // close() therefore also deletes the page, and no other code has to free it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Made after its view's first show, so the sheet comes here and again at a DPI change.
    const auto applySheet = [this](double dpi) {
        setStyleSheet(TVCThemeManager::instance()->loadCss(dpi, QByteArrayLiteral("ResolutionGuidePage")));
    };
    applySheet(TVCDpiHelper::getDpi(parent));
    TVCDpiHelper().notifyDpiChanged(this, applySheet);
    auto *layout = new QVBoxLayout(this);

    auto *titles = new QVBoxLayout();
    titles->setObjectName(QStringLiteral("verticalLayout_2"));
    titles->setSpacing(10);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("MainTitleLabel"));
    auto *subtitle = new QLabel(this);
    subtitle->setObjectName(QStringLiteral("SubtitleLabel"));
    subtitle->setWordWrap(true);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    // Centred inside the full width, so a long subtitle wraps instead of being cut.
    subtitle->setAlignment(Qt::AlignCenter);
    titles->addWidget(subtitle);
    layout->addLayout(titles);

    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("ContentFrame"));
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setObjectName(QStringLiteral("ContentFrameLayout"));
    m_contentLayout->setSpacing(2);
    auto *header = new QFrame(content);
    header->setObjectName(QStringLiteral("HeaderFrame"));
    auto *headerLayout = new QHBoxLayout(header);
    auto *iconFrame = new QFrame(header);
    iconFrame->setObjectName(QStringLiteral("IconFrame"));
    auto *iconLayout = new QHBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    auto *iconHeader = new QLabel(iconFrame);
    iconHeader->setObjectName(QStringLiteral("PlatformIcon"));
    iconLayout->addWidget(iconHeader);
    auto *middleHeader = new QLabel(header);
    middleHeader->setObjectName(QStringLiteral("MiddleFrame"));
    auto *descriptionHeader = new QLabel(header);
    descriptionHeader->setObjectName(QStringLiteral("DescriptionLabel"));
    headerLayout->addWidget(iconFrame);
    headerLayout->addWidget(middleHeader);
    headerLayout->addWidget(descriptionHeader, 1);
    m_contentLayout->addWidget(header);

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("ContentScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setObjectName(QStringLiteral("ScrollWidgetLayOut"));
    m_rowsLayout->setSpacing(2);
    // This row is added first and stays last: initGuideItems inserts the platform rows in front of
    // it.
    auto *other = new QFrame(rows);
    other->setObjectName(QStringLiteral("OtherInforFrame"));
    auto *otherLayout = new QHBoxLayout(other);
    auto *otherLabel = new QLabel(other);
    otherLabel->setObjectName(QStringLiteral("OtherLabel"));
    auto *otherTips = new QLabel(other);
    otherTips->setObjectName(QStringLiteral("ResolutionOtherTipsLabel"));
    otherTips->setWordWrap(true);
    otherLayout->addWidget(otherLabel);
    otherLayout->addWidget(otherTips, 1);
    otherLayout->addStretch();
    m_rowsLayout->addWidget(other);
    scroll->setWidget(rows);
    m_contentLayout->addWidget(scroll, 1);
    layout->addWidget(content, 1);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("BottomFrame"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    auto *close = new QPushButton(bottom);
    close->setObjectName(QStringLiteral("CloseBtn"));
    bottomLayout->addStretch();
    bottomLayout->addWidget(close);
    bottomLayout->addStretch();
    layout->addWidget(bottom);
    connect(close, &QPushButton::clicked, this, &ResolutionGuidePage::on_CloseBtn_clicked);
    // Must follow the creation of the named widgets, because the texts are set by looking the
    // names up, and the header's three labels are expected to exist.
    updateTexts();

    // Queued, so onUserSelectedResolution has returned before the page closes itself.
    connect(this, &ResolutionGuidePage::sigSetResolutionFailed, this, [this]() {
        showOutputActiveNotice();
        closePage();
    }, Qt::QueuedConnection);
    initGuideItems();
    // Keeps the rows in step with the output while the page is open, so they are disabled when an
    // output starts and enabled again when it stops.
    if (TVCMainWindow *main = TVCMainWindow::Get())
        connect(main, &TVCMainWindow::outputStateChanged, this, &ResolutionGuidePage::updateItemsState);
    // Hiding the main view closes the page.
    if (QWidget *view = tvc_get_main_view(); view && view->metaObject()->indexOfSignal("isshowSignal(bool)") >= 0)
        connect(view, SIGNAL(isshowSignal(bool)), this, SLOT(onMainViewShown(bool)));
    updateItemsState();

    // Lets eventFilter see the parent's resizing, so the page goes on covering it. closePage
    // removes the filter again.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

ResolutionGuidePage::~ResolutionGuidePage()
{
    // Covers a page destroyed together with its parent. After an ordinary close the Hide event has
    // already sent false, so listeners must accept it twice.
    emit visibilityChanged(false);
}

void ResolutionGuidePage::initGuideItems()
{
    for (const QVariant &entry : getResolutionGuideList()) {
        auto *item = new ResolutionGuideItem(m_rowsLayout->parentWidget());
        // The last position belongs to the closing information row. With that row alone count() is
        // 1 and the first item goes to index 0, the next to 1, which keeps the order of the guide
        // list.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, item);
        item->setItemInfo(entry.toMap());
        connect(item, &ResolutionGuideItem::sigResolutionSelected, this, &ResolutionGuidePage::onUserSelectedResolution);
    }
}

void ResolutionGuidePage::updateTexts()
{
    const auto set = [this](const char *name, const char *key) {
        if (auto *widget = findChild<QWidget *>(QString::fromLatin1(name))) {
            const QString value = tr(key);
            if (auto *label = qobject_cast<QLabel *>(widget))
                label->setText(value);
            else if (auto *button = qobject_cast<QPushButton *>(widget))
                button->setText(value);
        }
    };
    setWindowTitle(tr("ResolutionGuide.MainTitle"));
    set("MainTitleLabel", "ResolutionGuide.MainTitle");
    set("SubtitleLabel", "ResolutionGuide.SubTitle");
    // The header's own labels, not the rows' widgets of the same names.
    if (auto *header = findChild<QFrame *>(QStringLiteral("HeaderFrame"))) {
        header->findChild<QLabel *>(QStringLiteral("PlatformIcon"))->setText(tr("ResolutionGuide.Icon"));
        header->findChild<QLabel *>(QStringLiteral("MiddleFrame"))->setText(tr("ResolutionGuide.ApplyCol"));
        header->findChild<QLabel *>(QStringLiteral("DescriptionLabel"))->setText(tr("ResolutionGuide.DescriptionCol"));
    }
    set("OtherLabel", "ResolutionGuide.Other");
    set("ResolutionOtherTipsLabel", "ResolutionGuide.Tip");
    set("CloseBtn", "Close");
}

void ResolutionGuidePage::updateItemsState()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    // State 1 is the only one in which a resolution may be picked. The search starts from each
    // row, so the header label that is also named "MiddleFrame" is not touched.
    const bool idle = main->getCurrentOutputState() == 1;
    for (ResolutionGuideItem *item : findChildren<ResolutionGuideItem *>())
        if (QWidget *middle = item->findChild<QWidget *>(QStringLiteral("MiddleFrame")))
            middle->setEnabled(idle);
    // The tip is built once and only refreshed on later state changes.
    if (!m_tip.created)
        m_tip = ResolutionTipInfo(this, QSize(660, 0), QPoint(30, -90));
    tvc_resolution_tip_refresh(m_tip, true);
    // The space is settled after a delay, from whether the label is visible at that moment.
    // isVisibleTo(this) gives the same answer even while the page itself is hidden.
    QTimer::singleShot(kSpaceDelayMs, this, [this]() {
        updateSpace(m_tip.label && m_tip.label->isVisibleTo(this));
    });
}

void ResolutionGuidePage::updateSpace(bool isAdd)
{
    // Repeated calls with the same value do nothing, so a series of state changes never stacks up
    // spacers. The height is the label's plus 10: a label 40 high reserves 50.
    if (isAdd && !m_spacer && m_tip.label) {
        m_spacer = new QSpacerItem(m_tip.label->width(), m_tip.label->height() + 10, QSizePolicy::Fixed,
                                   QSizePolicy::Fixed);
        m_contentLayout->addSpacerItem(m_spacer);
    } else if (!isAdd && m_spacer) {
        // removeItem hands ownership back without deleting, hence the delete. The pointer is reset
        // so that a later call can add a spacer again.
        m_contentLayout->removeItem(m_spacer);
        delete m_spacer;
        m_spacer = nullptr;
    }
}

void ResolutionGuidePage::onUserSelectedResolution(QString txt)
{
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    if (channels && channels->isLivingOrRecording())
        return;
    const QByteArray action = (QStringLiteral("user select resolution ") + txt).toUtf8();
    tvc_ui_step(false, "ResolutionGuidePage", "ResolutionGuidePage:", action.constData(), __FILE__, __LINE__);
    // The text has the form platform, colon, resolution, as in "Kelto Shopping
    // LIVE:(720x1280/30FPS)". value() gives an empty string for a missing piece, so text without a
    // colon parses to zeros and stops at isValid().
    const QStringList pieces = txt.split(QLatin1Char(':'));
    const QString platform = pieces.value(0);
    const QString resolution = pieces.value(1);
    ResolutionInfo info = parseResolution(resolution);
    if (!info.isValid())
        return;
    // Asked before anything is written. An empty callback means that the resolution is applied
    // without a question.
    if (m_confirm && !m_confirm(platform, resolution))
        return;
    info.bitrate = platformBitrate(platform);
    if (!info.apply(true)) {
        emit sigSetResolutionFailed();
        return;
    }
    emit resolutionUpdated();
    // Copied because the callback may close the dialog that owns this page. The page is closed
    // first, so the caller's action runs with the guide already hidden.
    const std::function<void()> applied = m_applied;
    closePage();
    if (applied)
        applied();
}

void ResolutionGuidePage::on_CloseBtn_clicked()
{
    tvc_ui_step(false, "ResolutionGuide", " ResolutionGuide close button ", "Clicked", __FILE__, __LINE__);
    closePage();
}

void ResolutionGuidePage::closePage()
{
    // Closing can be requested again before the deferred deletion takes place; the flag keeps the
    // caller from being told false a second time.
    if (m_closing)
        return;
    m_closing = true;
    if (QWidget *owner = parentWidget()) {
        owner->removeEventFilter(this);
        // Reported on the parent rather than on the page, whose deletion would discard the queued
        // call.
        report(owner, m_visibleChanged, false);
    }
    close();
}

bool ResolutionGuidePage::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        tvc_resolution_tip_update_geometry(m_tip);
        break;
    case QEvent::Show:
        emit visibilityChanged(true);
        // Opening is reported to the callback here, but closing is reported by closePage: a mere
        // Hide event emits the signal and leaves the callback alone.
        if (parentWidget())
            report(parentWidget(), m_visibleChanged, true);
        break;
    case QEvent::Hide:
        emit visibilityChanged(false);
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool ResolutionGuidePage::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes the event, which still reaches the parent. rect() is in the parent's own
    // coordinates, as a child's geometry requires.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

void ResolutionGuidePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        updateTexts();
    QFrame::changeEvent(event);
}

void ResolutionGuidePage::onMainViewShown(bool shown)
{
    // Showing the main view again does not reopen the page; the user has to ask for it anew.
    if (!shown)
        closePage();
}
