/*
 * Runs the launch window: a greeting, a banner carousel, a schedule card, a crash notice and two
 * link cards. The banners follow a chain of queued steps: startUpdateBanner() asks for the
 * catalogue, readBannerJson() reads it and starts one batch of downloads, finishedDownloadBanner()
 * drops what failed, and updateBannerView() fills the pages. Flags for a pending request, a
 * running batch and a complete set keep these steps from overlapping and decide whether the retry
 * timer goes on. Schedule and crash data arrive through receiveMessage(), and dump files are also
 * read once at construction.
 */
#include "TVCLaunchWizardView.h"

#include "ChannelWidgetFunctions.h"
#include "channel-platform-names.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCNetworkMonitor.h"
#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "TVCWizardInfoView.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-interface.h"
#include "frontkit-mainwindow.h"
#include "pixmap-helpers.h"
#include "tracelog.h"
#include "link-opener.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <random>

using namespace ChannelData;

namespace {

constexpr char kLogModule[] = "WizardView";
constexpr char kStepModule[] = "widzard";
// Shown whenever no banner is available, so the carousel has at least one page from the start.
constexpr char kDefaultBanner[] = ":/images/wizard/img-banner-default.svg";
constexpr char kCatalogue[] = "library/library_policy_pc/banner_resources.json";
constexpr char kBannerFolder[] = "Cache/Banner";

// Becomes null by itself when the view is destroyed, so instance() never returns a dangling
// pointer and builds a new view instead.
QPointer<TVCLaunchWizardView> g_view;
// Kept outside the view so that it can be set before a view exists. It is read each time the
// signal fires, so a later replacement takes effect at once.
std::function<void()> g_scheduleListRequester;

// The cache name of a banner: the URL's file name, or a hash of the URL when that name could
// leave the folder or names nothing.
QString bannerFileName(const QString &url)
{
    // The name is decoded before it is checked, so an escaped backslash such as %5C is seen as the
    // character it stands for.
    const QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    const bool unsafe = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
                        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                        || name.contains(QChar(0));
    if (!unsafe)
        return name;
    // The digest is 40 hex digits, valid as a file name, and the same URL gives the same name each
    // time.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Creates a child widget under a fixed object name. Style sheets and findChild() address widgets
// by such names, so renaming one can silently drop its styling.
template<typename T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

void TVCLaunchWizardView::setScheduleListRequester(std::function<void()> requester)
{
    g_scheduleListRequester = std::move(requester);
}

TVCLaunchWizardView *TVCLaunchWizardView::instance()
{
    if (!g_view) {
        // The constructor stores the new view in g_view itself, which is why the last line can
        // return it.
        auto *view = new TVCLaunchWizardView;
        // Connected here and not in the constructor: a view constructed directly emits the signal
        // without calling the requester.
        connect(view, &TVCLaunchWizardView::sigTryGetScheduleList, view, []() {
            if (g_scheduleListRequester)
                g_scheduleListRequester();
        });
        // The view has no parent that would delete it, so it is scheduled for deletion when the
        // application quits.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, view, &QObject::deleteLater);
    }
    return g_view;
}

TVCLaunchWizardView::TVCLaunchWizardView(QWidget *parent) : TVCDialogView(parent)
{
    // Set before anything else, so that a call to instance() made while the rest of the
    // constructor runs finds this view instead of building a second one.
    g_view = this;
    // bannerImageLoadFinished is delivered through a queued connection, and Qt can only store this
    // map in an event if its type is registered.
    qRegisterMetaType<QMap<QString, bool>>("QMap<QString,bool>");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // Comes before the cards and connections, which use the layouts, buttons and labels created
    // there.
    buildForm();
    setWidthResizeEnabled(false);
    setHasMinButton(true);
    TVCDpiHelper dpiHelper;
    dpiHelper.setCss(this, {TVCThemeManager::TVCLaunchWizardView});

    createAlertCard();
    createScheduleCard();
    createLinkCards();

    connect(m_leftButton, &QPushButton::clicked, this, &TVCLaunchWizardView::changeBannerView);
    connect(m_rightButton, &QPushButton::clicked, this, &TVCLaunchWizardView::changeBannerView);
    connect(m_hideButton, &QPushButton::clicked, this, &TVCLaunchWizardView::hideView);
    // Queued, so the link opens after the mouse press has been fully handled and not from inside
    // the event filter.
    connect(this, &TVCLaunchWizardView::mouseClicked, this, &TVCLaunchWizardView::openBannerLink,
            Qt::QueuedConnection);
    // Queued as well: an answer that comes while the request is still being made is read only
    // after startUpdateBanner() has returned and its flags are set.
    connect(TVCResourceManager::instance(), &TVCResourceManager::bannerJsonDownloaded, this,
            &TVCLaunchWizardView::readBannerJson, Qt::QueuedConnection);
    connect(this, &TVCLaunchWizardView::bannerImageLoadFinished, this, &TVCLaunchWizardView::finishedDownloadBanner,
            Qt::QueuedConnection);

    // No download has been recorded yet, so this puts up the default banner, which stays until the
    // first batch ends.
    updateBannerView();
    startUpdateBanner();

    for (QWidget *watched : {static_cast<QWidget *>(m_bannerFrame), static_cast<QWidget *>(m_stackedWidget)}) {
        // Without tracking, Qt sends move events only while a button is held, and the arrows would
        // not react to plain hovering.
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
    installEventFilter(this);
    m_tipsLabel->setText(QStringLiteral("<p style=\"line-height:1.2;\">%1</p>").arg(tr("WizardView.Restart.OnError")));
}

TVCLaunchWizardView::~TVCLaunchWizardView()
{
    // Clears the crash information at the end of the view's life, so the next start does not
    // report it again.
    deleteDumpFiles();
}

// Two scroll areas are nested. The outer one never shows a bar and holds the avatar, the greeting
// and the inner area. The inner one scrolls vertically over the banner, its dots and the cards.
// The frame with the tip and the hide button sits below both and therefore stays in view.
void TVCLaunchWizardView::buildForm()
{
    setWindowTitle(tr("WizardView.Title"));
    QWidget *body = content();
    body->setObjectName(QStringLiteral("TVCLaunchWizardViewContent"));
    auto *verticalLayout = new QVBoxLayout(body);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *contentScroll = named<QScrollArea>(body, "contentScroll");
    contentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentScroll->setWidgetResizable(true);
    contentScroll->setFrameShape(QFrame::NoFrame);
    auto *scrollContents = named<QWidget>(contentScroll, "contentScrollWidgetContents");
    auto *verticalLayout_3 = new QVBoxLayout(scrollContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    contentScroll->setWidget(scrollContents);
    verticalLayout->addWidget(contentScroll, 1);

    m_userThumbnailLabel = named<QLabel>(scrollContents, "userThumbnailLabel");
    m_userThumbnailLabel->setScaledContents(true);
    m_userThumbnailLabel->setText(tr("user thumbnail"));
    verticalLayout_3->addWidget(m_userThumbnailLabel, 0, Qt::AlignTop | Qt::AlignHCenter);
    m_nickNameLabel = named<QLabel>(scrollContents, "nickNameLabel");
    // A nickname is user text: as plain text, any markup in it appears literally instead of being
    // rendered.
    m_nickNameLabel->setTextFormat(Qt::PlainText);
    m_nickNameLabel->setText(tr("user nickname"));
    verticalLayout_3->addWidget(m_nickNameLabel, 0, Qt::AlignTop | Qt::AlignHCenter);

    m_wizardScrollArea = named<QScrollArea>(scrollContents, "wizardScrollArea");
    m_wizardScrollArea->setFrameShape(QFrame::NoFrame);
    m_wizardScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wizardScrollArea->setWidgetResizable(true);
    m_wizardScrollArea->verticalScrollBar()->setObjectName(QStringLiteral("wizardVetialBar"));
    auto *areaContents = named<QWidget>(m_wizardScrollArea, "scrollAreaWidgetContents");
    auto *verticalLayout_2 = new QVBoxLayout(areaContents);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    m_wizardScrollArea->setWidget(areaContents);
    // The banner and the cards keep clear of the window's edges.
    TVCDpiHelper().setContentsMargins(areaContents, QMargins(24, 0, 24, 0));
    verticalLayout_3->addWidget(m_wizardScrollArea, 1);

    m_bannerFrame = named<QFrame>(areaContents, "bannerFrame");
    auto *horizontalLayout_2 = new QHBoxLayout(m_bannerFrame);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(8);
    horizontalLayout_2->setContentsMargins(1, 1, 1, 1);
    m_leftButton = named<QPushButton>(m_bannerFrame, "leftButton");
    m_stackedWidget = named<QStackedWidget>(m_bannerFrame, "stackedWidget");
    m_rightButton = named<QPushButton>(m_bannerFrame, "rightButton");
    horizontalLayout_2->addWidget(m_leftButton);
    horizontalLayout_2->addWidget(m_stackedWidget, 1);
    horizontalLayout_2->addWidget(m_rightButton);
    verticalLayout_2->addWidget(m_bannerFrame);

    m_banerPointLayout = new QHBoxLayout();
    m_banerPointLayout->setObjectName(QStringLiteral("banerPointLayout"));
    m_banerPointLayout->setSpacing(4);
    m_banerPointLayout->setContentsMargins(0, 9, 0, 0);
    m_banerPointLayout->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addLayout(m_banerPointLayout);
    // Maps a page index to its dot. addBannerPage() hands out the ids and
    // checkBannerButtonsState() looks them up.
    m_pointerGroup = new QButtonGroup(this);

    auto *infosFrame = named<QFrame>(areaContents, "InfosFrame");
    infosFrame->setMinimumHeight(100);
    m_infoLayout = new QGridLayout(infosFrame);
    m_infoLayout->setObjectName(QStringLiteral("infoLayout"));
    m_infoLayout->setSpacing(10);
    // Only the bottom margin keeps the layout's default. The other sides are zero because the
    // surrounding contents already have side margins.
    const QMargins defaults = m_infoLayout->contentsMargins();
    m_infoLayout->setContentsMargins(0, 0, 0, defaults.bottom());
    verticalLayout_2->addWidget(infosFrame);
    auto *spaceLabel = named<QLabel>(areaContents, "spaceLabel");
    verticalLayout_2->addWidget(spaceLabel);
    // Takes up spare height, so the cards stay at the top instead of spreading out.
    verticalLayout_2->addStretch(1);

    auto *wizardFrame = named<QFrame>(body, "wizardFrame");
    auto *horizontalLayout_3 = new QHBoxLayout(wizardFrame);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    m_tipsLabel = named<QLabel>(wizardFrame, "tipsLabel");
    m_tipsLabel->setWordWrap(true);
    m_hideButton = named<QPushButton>(wizardFrame, "hideButton");
    m_hideButton->setText(tr("hide.view"));
    horizontalLayout_3->addWidget(m_tipsLabel, 1);
    horizontalLayout_3->addWidget(m_hideButton, 0, Qt::AlignRight);
    verticalLayout->addWidget(wizardFrame);

    // A starting size only: firstShow() sets the scaled size of 650 by 660 when it puts the window
    // up.
    resize(574, 488);
}

// ---- first show, wake-up, hide

void TVCLaunchWizardView::firstShow(QWidget *parent)
{
    Q_UNUSED(parent)
    if (m_firstShown)
        return;
    // Set at once and not in the timer below, so that a second call within that second does not
    // schedule another show.
    m_firstShown = true;

    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    // Without callbacks the nickname stays empty and the greeting takes its nameless form.
    const QString nickname = callbacks ? callbacks->tvc_get_talvo_nickname() : QString();
    QPixmap avatar;
    // Both a failed call and a null picture lead to the default icon, so the mask below has a
    // picture to work on in either case.
    if (!tvc_get_talvo_user_thumbnail(avatar) || avatar.isNull())
        avatar = tvc_shared_paint_svg(channel_data::g_defaultHeaderIcon, QSize(200, 200));
    tvc_shared_circle_mask_image(avatar);
    m_userThumbnailLabel->setPixmap(avatar);
    // Without a name the greeting drops its comma rather than greet nobody.
    QString hello = tr("Hello,");
    // Trimming serves only the test, so a name of blanks counts as none. With the text "Hello,"
    // the result is "Hello!" without a name and "Hello, name!" with one. A translation without a
    // final comma is left as it is.
    if (nickname.trimmed().isEmpty()) {
        if (hello.endsWith(QLatin1Char(',')))
            hello.chop(1);
        m_nickNameLabel->setText(hello + QLatin1Char('!'));
    } else {
        m_nickNameLabel->setText(hello + QLatin1Char(' ') + nickname + QLatin1Char('!'));
    }

    // The view is the timer's context object, so the call is dropped if the view is destroyed
    // within the second.
    QTimer::singleShot(1000, this, [this]() {
        show();
        resize(TVCDpiHelper::calculate(this, QSize(650, 660)));
        activateWindow();
        raise();
        // Done after the resize, because centring depends on the final size.
        if (QWidget *mainView = tvc_get_main_view())
            tvc_aligin_to_widget_center(this, mainView);
        // The raising order matters, since the last window raised ends up in front: first the
        // wizard, then the main view if it has a modal view, and last an active modal widget.
        if (tvc_has_modal_view()) {
            tvc_info(false, kLogModule, __FILE__, __LINE__, 0, "check stack");
            if (QWidget *mainView = tvc_get_main_view()) {
                mainView->raise();
                mainView->activateWindow();
            }
        }
        // An alert shown before the wizard blocks it: the alert stays in front.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    });
}

void TVCLaunchWizardView::singletonWakeup()
{
    show();
    // Clears only the minimized bit, so another state such as maximized survives the restore.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    activateWindow();
}

void TVCLaunchWizardView::hideView()
{
    tvc_ui_step(false, kStepModule, "hide button", "clicked", __FILE__, __LINE__);
    // Hides without closing: the view, its banners and its timers live on, and singletonWakeup()
    // can show it again.
    hide();
}

void TVCLaunchWizardView::updateLangcherTips()
{
    m_tipsLabel->setText(tr("WizardView.Restart.OnError"));
}

// ---- messages of the channel side

void TVCLaunchWizardView::receiveMessage(const QVariantHash &message)
{
    // Missing entries turn into an empty object and type 0, which falls through to the default
    // case and changes nothing here.
    const QJsonObject msg = message.value(QStringLiteral("msg")).toJsonObject();
    switch (message.value(QStringLiteral("type")).toInt()) {
    case 1:
        updateScheduleView(msg);
        break;
    case 5:
        // State 0 switches the loading display on and any other value switches it off. A message
        // without a state counts as 1, so it cannot leave the card loading.
        if (m_scheduleCard)
            m_scheduleCard->setLoading(msg.value(channel_data::g_talvoState).toInt(1) == 0);
        break;
    case 6:
        showCrashNotice(msg);
        break;
    default:
        break;
    }
    // Sent for every type, including those the switch does not handle, and after the view has
    // updated itself.
    emit messageReceived(message);
}

// Korean gets its own order with the AM/PM marker before the time. Every other language uses the C
// locale, so month names stay English whatever the system is set to: 14:07 ends as "2:07 PM".
QString TVCLaunchWizardView::dateText(const QDateTime &time)
{
    if (tvc_is_match_current_language(QLocale::Korean))
        return QLocale(QLocale::Korean).toString(time, QStringLiteral("yyyy. MM. dd AP h:mm"));
    return QLocale::c().toString(time, QStringLiteral("MMM dd, yyyy h:mm AP"));
}

void TVCLaunchWizardView::createScheduleCard()
{
    if (m_scheduleCard)
        return;
    m_scheduleCard = new TVCWizardInfoView(1, this);
    // The grid has two columns. The alert has row 0 and the schedule row 1, both across the full
    // width, and the two link cards share row 2.
    m_infoLayout->addWidget(m_scheduleCard, 1, 0, 1, 2);
    // Presses on the card also reach eventFilter(), but openBannerLink() discards them because the
    // card is not a page of the carousel.
    m_scheduleCard->installEventFilter(this);
    auto *refresh = new QPushButton(m_scheduleCard);
    refresh->setObjectName(QStringLiteral("refreshBtn"));
    refresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_scheduleCard->layout()->addWidget(refresh);
    m_scheduleCard->layout()->setAlignment(refresh, Qt::AlignRight | Qt::AlignVCenter);
    connect(refresh, &QPushButton::clicked, this, &TVCLaunchWizardView::scheduleClicked, Qt::QueuedConnection);
    updateInfoView(tr("WizardView.NoSchedule"), QString(), QString());
}

void TVCLaunchWizardView::scheduleClicked()
{
    tvc_ui_step(false, kStepModule, "schedule refresh", "clicked", __FILE__, __LINE__);
    // Records that the user asked. updateScheduleView() reads it on an error, so a failure without
    // such a request changes the card but raises no alert.
    m_refreshClicked = true;
    emit sigTryGetScheduleList();
}

// Tells three answers apart, in this order: an error, an answer without a channel name, which
// means nothing is scheduled, and a real schedule. The error test comes first, so an error wins
// even if other fields are present.
void TVCLaunchWizardView::updateScheduleView(const QJsonObject &msg)
{
    if (msg.contains(channel_data::g_errorString)) {
        updateInfoView(tr("WizardView.ScheduleError"));
        if (m_refreshClicked && isVisible()) {
            // The channels' network error, as their store words it.
            TVCAlertView::warning(this, QCoreApplication::translate("Channels", "Alert.Title"),
                                  QCoreApplication::translate("Channels", "login.check.note.network"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
            m_refreshClicked = false;
        }
        return;
    }
    if (!msg.contains(channel_data::g_channelName)) {
        updateInfoView(tr("WizardView.NoSchedule"));
        return;
    }
    // The stamp is in seconds, unlike the crash notice's milliseconds. Going through QVariant
    // accepts it both as a number and as a string of digits.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(msg.value(channel_data::g_timeStamp).toVariant().toLongLong());
    // Compared in local time, so the highlight colour depends on the user's own calendar day.
    const bool today = start.date() == QDate::currentDate();
    const QString time = QStringLiteral("<p style=\"color:%1;\">%2</p>")
                             .arg(today ? QStringLiteral("#EFFC35") : QStringLiteral("#BABABA"), dateText(start));
    updateInfoView(msg.value(channel_data::g_nickName).toString(), time, msg.value(channel_data::g_channelName).toString());
}

void TVCLaunchWizardView::updateInfoView(QString title, QString timeStr, QString plaform)
{
    if (!m_scheduleCard)
        return;
    // The title is cut to 436 scaled pixels before it reaches the card. An empty platform name is
    // passed on as empty and not sent through the translation.
    const QString elided = getElidedText(m_scheduleCard, title, TVCDpiHelper::calculate(this, 436));
    m_scheduleCard->setInfo(elided, timeStr, plaform.isEmpty() ? QString() : translatePlatformName(plaform));
}

// ---- crash notice

QString TVCLaunchWizardView::dumpFolder()
{
    return TVCResCommonFuns::getUserSubPath(QStringLiteral("crashDump"));
}

void TVCLaunchWizardView::deleteDumpFiles()
{
    // Only files whose names start with dumpInfo go. Anything else in the folder is left alone.
    QDir folder(dumpFolder());
    for (const QString &name : folder.entryList({QStringLiteral("dumpInfo*")}, QDir::Files))
        folder.remove(name);
}

void TVCLaunchWizardView::createAlertCard()
{
    if (!m_alertCard) {
        m_alertCard = new TVCWizardInfoView(0, this);
        m_alertCard->setObjectName(QStringLiteral("alertView"));
        m_infoLayout->addWidget(m_alertCard, 0, 0, 1, 2);
        m_alertCard->hide();
    }
    // Looks for dump information straight away, so a file left by an earlier run is reported when
    // the window is built.
    onDumpCreated();
}

void TVCLaunchWizardView::onDumpCreated()
{
    // Sorted by time with the newest first, and only that one is shown. No file, an empty file and
    // unreadable JSON all end as an empty object, which hides the notice.
    const QFileInfoList files =
        QDir(dumpFolder()).entryInfoList({QStringLiteral("dumpInfo*")}, QDir::Files, QDir::Time);
    QJsonObject info;
    if (!files.isEmpty()) {
        const QByteArray bytes = TVCResCommonFuns::readFile(files.first().absoluteFilePath());
        if (!bytes.isEmpty())
            info = QJsonDocument::fromJson(bytes).object();
    }
    showCrashNotice(info);
}

void TVCLaunchWizardView::showCrashNotice(const QJsonObject &info)
{
    const QString location = info.value(shared_values::errorTitle).toString();
    const QString context = info.value(shared_values::errorContent).toString();
    const QJsonValue stamp = info.value(shared_values::errorTime);
    // Accepts the time in milliseconds as a string or as a number. A double holds whole numbers
    // exactly up to 2^53, far beyond any such stamp.
    const qint64 ms = stamp.isString() ? stamp.toString().toLongLong() : qint64(stamp.toDouble());
    if (m_alertCard) {
        m_alertCard->setTitleText(location + QLatin1Char('\n') + context);
        m_alertCard->setTipText(dateText(QDateTime::fromMSecsSinceEpoch(ms)));
    }
    // The context alone decides whether the notice appears: a location without a context keeps it
    // hidden.
    if (!context.isEmpty()) {
        setNoticeShown(true);
        QTimer::singleShot(60000, this, [this]() { setNoticeShown(false); });
    } else {
        setNoticeShown(false);
        tvc_info(false, kLogModule, __FILE__, __LINE__, 0, "dump info file not found");
    }
    // Runs in both branches and after the values were taken, so each dump is reported once and
    // older files go along with the newest.
    deleteDumpFiles();
}

void TVCLaunchWizardView::setNoticeShown(bool on)
{
    if (m_alertCard)
        m_alertCard->setVisible(on);
    // The window's style depends on this property. Setting it is not enough, since Qt does not
    // re-evaluate style sheets on a property change, hence the flush after it.
    setProperty("type", on ? QStringLiteral("alert") : QStringLiteral("normal"));
    tvc_flush_style(this, "type", property("type"));
}

// ---- link cards

void TVCLaunchWizardView::createLinkCards()
{
    auto *blog = new TVCWizardInfoView(2, this);
    blog->setObjectName(QStringLiteral("buttonInfoView"));
    blog->setTitleText(tr("WizardView.Blog"));
    const bool korean = tvc_is_match_current_language(QLocale::Korean);
    blog->setProperty("url", tvc_get_page_url(korean ? QStringLiteral("TalvoBlogKoreanUrl") : QStringLiteral("TalvoBlogUrl")));
    // Kept beside the address only for the log, so that a missing entry can be named when the card
    // is clicked.
    blog->setProperty("urlSetting", korean ? QStringLiteral("TalvoBlogKoreanUrl") : QStringLiteral("TalvoBlogUrl"));
    m_infoLayout->addWidget(blog, 2, 0);

    auto *faq = new TVCWizardInfoView(3, this);
    faq->setObjectName(QStringLiteral("buttonInfoView"));
    faq->setTitleText(tr("WizardView.Quetion"));
    // The %1 stays in the stored address and is filled in on each click, so the page opens in the
    // language in use at that moment.
    faq->setProperty("url", tvc_get_page_url(QStringLiteral("TalvoWebsiteUrl"), QStringLiteral("/%1/faq/faq.html?app=pcapp")));
    faq->setProperty("urlSetting", QStringLiteral("TalvoWebsiteUrl"));
    m_infoLayout->addWidget(faq, 2, 1);

    for (TVCWizardInfoView *card : {blog, faq})
        connect(card, &QPushButton::clicked, this, &TVCLaunchWizardView::onUrlButtonClicked);
}

void TVCLaunchWizardView::onUrlButtonClicked()
{
    // sender() is set only while a signal is being delivered, so a direct call to this slot finds
    // no card and returns.
    QObject *card = sender();
    if (!card)
        return;
    QString url = card->property("url").toString();
    if (url.isEmpty()) {
        // Not configured: the user sees nothing open, the log says why.
        tvc_warn(false, kLogModule, __FILE__, __LINE__, 1, "link address not configured ([Services] %s of services.ini)",
                 qUtf8Printable(card->property("urlSetting").toString()));
        return;
    }
    // An address without %1 passes through unchanged. The language comes from the main window if
    // there is one, and otherwise from the current language setting, as the wizard can be up
    // without a main window.
    url.replace(QStringLiteral("%1"), TVCMainWindow::Get() ? TVCMainWindow::getSupportLanguage()
                                                           : TVCMainWindow::supportLanguageOf(tvc_get_current_language()));
    tvc_open_web_link(url, kLogModule);
}

// ---- banner catalogue and images

void TVCLaunchWizardView::startUpdateBanner()
{
    // Counts calls that find a request still pending. When the limit is reached the flag is
    // dropped, but that call still returns, so the new request goes out with the next one.
    static int pendingTicks = 0;
    // The timer doubles as the mark that the setup is done. The function calls itself again
    // through these connections, and without the test each round would connect them once more.
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setInterval(10000);
        connect(m_retryTimer, &QTimer::timeout, this, [this]() {
            // Each tick of ten seconds allows one immediate retry again.
            m_askedAgainAtOnce = false;
            startUpdateBanner();
        }, Qt::QueuedConnection);
        connect(this, &TVCLaunchWizardView::loadBannerFailed, this, [this]() {
            // One request at once after a catalogue without banners; further ones wait for the
            // timer, so a server that keeps answering so is not asked in a loop.
            if (m_askedAgainAtOnce)
                return;
            m_askedAgainAtOnce = true;
            startUpdateBanner();
        }, Qt::QueuedConnection);
        connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this, [this](bool) {
            if (TVCNetworkMonitor::Instance()->IsInternetAvailable())
                startUpdateBanner();
        }, Qt::QueuedConnection);
    }
    // Once every banner is there, the timer stops, and later calls, such as those after a network
    // change, end here.
    if (m_allBannersDownloaded) {
        m_retryTimer->stop();
        return;
    }
    if (m_bannerRequestPending) {
        if (++pendingTicks >= 10)
            m_bannerRequestPending = false;
        return;
    }
    m_bannerRequestPending = true;
    // The counter is separate from the flag: it says how many answers this view still expects,
    // which lets readBannerJson() ignore catalogues it did not ask for. It is raised before the
    // request, so even an immediate answer is counted.
    ++m_bannerRequestsOut;
    TVCResourceManager::instance()->getBannerJson();
    m_retryTimer->start();
}

void TVCLaunchWizardView::readBannerJson()
{
    // The resource manager's signal also reaches this slot when the view has no request of its own
    // out. Such a catalogue is ignored.
    if (m_bannerRequestsOut == 0)
        return;
    --m_bannerRequestsOut;
    // A catalogue that comes while a batch still runs waits for the next tick: a second batch
    // would write the same files.
    if (m_readingCatalogue || m_batchRunning)
        return;
    m_readingCatalogue = true;
    // Both maps describe the new catalogue only. The pages on screen keep their images until
    // updateBannerView() runs.
    m_bannerDownloads.clear();
    m_bannerLinks.clear();

    const QString path = TVCResCommonFuns::getUserSubPath(QString::fromLatin1(kCatalogue));
    QJsonArray banners;
    if (!QFile::exists(path)) {
        tvc_info(false, kLogModule, __FILE__, __LINE__, 0, "bannar json not exists!");
    } else {
        const QByteArray bytes = TVCResCommonFuns::readFile(path);
        if (!bytes.isEmpty()) {
            const QString country = tvc_get_current_country_short_str().toUpper();
            // The path is launcherBanner, bannerList, then the country code in capitals. Any
            // missing step yields an empty value rather than an error, so a country without
            // banners ends as an empty array.
            banners = QJsonDocument::fromJson(bytes)
                          .object()
                          .value(QStringLiteral("launcherBanner"))
                          .toObject()
                          .value(QStringLiteral("bannerList"))
                          .toObject()
                          .value(country)
                          .toArray();
        }
    }
    if (!banners.isEmpty()) {
        const QString folder = TVCResCommonFuns::getUserSubPath(QString::fromLatin1(kBannerFolder));
        TVCResCommonFuns::checkPath(QString::fromLatin1(kBannerFolder), true);
        for (const QJsonValue &value : banners) {
            const QJsonObject banner = value.toObject();
            const QString url = banner.value(QStringLiteral("bannerUrl")).toString();
            if (url.isEmpty())
                continue;
            const QString local = folder + QLatin1Char('/') + bannerFileName(url);
            // Keyed by URL, so an address listed twice is kept once. The click link is keyed by
            // the local path instead, because that is all setPageImage() knows about a page.
            m_bannerDownloads.insert(url, local);
            m_bannerLinks.insert(local, banner.value(QStringLiteral("bannerClickLinkUrl")).toString());
        }
        if (!m_bannerDownloads.isEmpty()) {
            // URLs that share a file name share one download: two writers of one file would
            // fail each other's batch for good.
            QMap<QString, QString> batch;
            for (auto it = m_bannerDownloads.cbegin(); it != m_bannerDownloads.cend(); ++it) {
                if (!batch.values().contains(it.value()))
                    batch.insert(it.key(), it.value());
            }
            // The downloads can outlast the view. The guarded pointer turns null then, and the
            // callback does nothing.
            QPointer<TVCLaunchWizardView> self(this);
            // Stays set until finishedDownloadBanner() runs, and until then any further catalogue
            // is turned away at the top.
            m_batchRunning = true;
            TVCResCommonFuns::downloadResources(
                batch,
                [self](const QMap<QString, bool> &results, TVCResEvents) {
                    // The signal is connected as queued, so the maps are changed from the view's
                    // own event loop and not inside the download callback.
                    if (self)
                        emit self->bannerImageLoadFinished(results);
                },
                true);
        }
    }

    m_readingCatalogue = false;
    // Nothing to download means no batch will ever report back, so the request has to be closed
    // here. That makes the next test true, unless a full set was loaded before, and leads to the
    // immediate retry.
    if (m_bannerDownloads.isEmpty()) {
        m_bannerRequestPending = false;
        tvc_info(false, kLogModule, __FILE__, __LINE__, 0, "empty for json loaded");
    }
    if (!m_bannerRequestPending && !m_allBannersDownloaded)
        emit loadBannerFailed();
}

void TVCLaunchWizardView::finishedDownloadBanner(QMap<QString, bool> resDownloadStatus)
{
    m_batchRunning = false;
    bool failed = false;
    // The results carry only the URLs that were in the batch. If two URLs ending in a.png share
    // one file and it fails, only one of them is listed here, and the loop over the path removes
    // the other too.
    for (auto it = resDownloadStatus.cbegin(); it != resDownloadStatus.cend(); ++it) {
        if (it.value())
            continue;
        // Every banner of the failed file goes.
        const QString path = m_bannerDownloads.value(it.key());
        for (const QString &url : m_bannerDownloads.keys(path))
            m_bannerDownloads.remove(url);
        m_bannerDownloads.remove(it.key());
        failed = true;
    }
    m_bannerRequestPending = false;
    // One failure is enough to keep this false. The timer then goes on and a later tick asks for
    // the whole catalogue again, while the banners that did arrive are shown now.
    m_allBannersDownloaded = !failed;
    updateBannerView();
}

// ---- carousel

void TVCLaunchWizardView::updateBannerView()
{
    QStringList images = m_bannerDownloads.values();
    if (images.isEmpty())
        images << QString::fromLatin1(kDefaultBanner);
    // Seeded with the time in seconds, so the order of the banners differs from one start to the
    // next.
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    std::shuffle(images.begin(), images.end(), random);
    // Pages are reused before new ones are added. The default banner sits on page 0, so a first
    // batch of three images replaces it there and adds pages 1 and 2.
    for (int i = 0; i < images.size(); ++i) {
        if (i >= m_stackedWidget->count())
            addBannerPage();
        setPageImage(i, images.at(i));
    }
    delayCheckButtonsState();
}

QLabel *TVCLaunchWizardView::addBannerPage()
{
    auto *page = named<QLabel>(m_stackedWidget, "bannerContentLabel");
    page->setScaledContents(true);
    page->setAlignment(Qt::AlignCenter);
    page->setWordWrap(true);
    page->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    tvc_open_label_links(page, kLogModule);
    page->setMouseTracking(true);
    // Lets eventFilter() see presses on the page, which is how a click on a banner gets to
    // openBannerLink().
    page->installEventFilter(this);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *overlay = named<QLabel>(page, "overlay");
    overlay->setScaledContents(true);
    overlay->setMouseTracking(true);
    overlay->installEventFilter(this);
    // The overlay leaves presses to its page.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(QPixmap::fromImage(tvc_make_overlay(QRect(0, 0, 570, 210), 14, 14, QColor("#1e1e1f"))));
    layout->addWidget(overlay);
    m_stackedWidget->addWidget(page);

    auto *dot = named<QPushButton>(m_bannerFrame, "wizardBannerPointer");
    // The id is the number of dots so far, which equals the index of the page just added. Pages
    // and dots have to be added together, or the wrong dot would light up.
    m_pointerGroup->addButton(dot, m_pointerGroup->buttons().size());
    m_banerPointLayout->addWidget(dot);
    return page;
}

void TVCLaunchWizardView::setPageImage(int index, const QString &path)
{
    QWidget *page = m_stackedWidget->widget(index);
    if (!page)
        return;
    page->setStyleSheet(QStringLiteral("image:url(%1);").arg(path));
    // A style sheet cannot easily be read back, so the path is also stored as a property for
    // pageImages().
    page->setProperty("bannerImage", path);
    const QString link = m_bannerLinks.value(path);
    if (!link.isEmpty()) {
        page->setCursor(Qt::PointingHandCursor);
        m_pageLinks.insert(page, link);
    }
}

QStringList TVCLaunchWizardView::pageImages() const
{
    QStringList images;
    for (int i = 0; i < m_stackedWidget->count(); ++i)
        images << m_stackedWidget->widget(i)->property("bannerImage").toString();
    return images;
}

void TVCLaunchWizardView::openBannerLink(QObject *obj)
{
    auto *page = qobject_cast<QWidget *>(obj);
    // mouseClicked is emitted for each watched object, including the window and the frame. Only
    // direct children of the stacked widget are pages, and anything else is dropped here.
    if (!page || page->parentWidget() != m_stackedWidget)
        return;
    // Banner links come with the downloaded catalogue.
    const QString link = m_pageLinks.value(page);
    if (!link.isEmpty())
        tvc_open_web_link(link, kLogModule);
}

void TVCLaunchWizardView::changeBannerView()
{
    const int n = m_stackedWidget->count();
    if (n == 0)
        return;
    const int step = sender() == m_leftButton ? -1 : 1;
    // Adding n keeps the result from going negative. With three pages, left from page 0 gives (0 -
    // 1 + 3) % 3 = 2, and right from page 2 gives (2 + 1 + 3) % 3 = 0.
    m_stackedWidget->setCurrentIndex((m_stackedWidget->currentIndex() + step + n) % n);
    delayCheckButtonsState();
}

void TVCLaunchWizardView::checkBannerButtonsState()
{
    const int n = m_stackedWidget->count();
    // The enabled state marks the current page: all dots are switched off first and then the one
    // for the current index is switched on.
    for (QAbstractButton *dot : m_pointerGroup->buttons())
        dot->setEnabled(false);
    m_leftButton->setEnabled(n > 1);
    m_rightButton->setEnabled(n > 1);
    if (QAbstractButton *current = m_pointerGroup->button(m_stackedWidget->currentIndex()))
        current->setEnabled(true);
    // Asks for the cursor's real position, because this also runs from the timer, where there is
    // no mouse event to take it from.
    const bool inside = m_bannerFrame->contentsRect().contains(m_bannerFrame->mapFromGlobal(QCursor::pos()));
    updateGuideButtonState(n > 1 && inside);
}

void TVCLaunchWizardView::updateGuideButtonState(bool on)
{
    tvc_flush_style(m_leftButton, "isOn", on);
    tvc_flush_style(m_rightButton, "isOn", on);
    // Ends the polling once the cursor has left the banner or there is only one page. The next
    // mouse movement starts it again.
    if (!on && m_hoverTimer)
        m_hoverTimer->stop();
}

void TVCLaunchWizardView::delayCheckButtonsState()
{
    if (!m_hoverTimer) {
        m_hoverTimer = new QTimer(this);
        m_hoverTimer->setInterval(200);
        connect(m_hoverTimer, &QTimer::timeout, this, &TVCLaunchWizardView::checkBannerButtonsState,
                Qt::QueuedConnection);
    }
    // Started before the check, because the check may stop it. The other way round, the timer
    // would be left running after the check had found nothing to watch.
    m_hoverTimer->start();
    checkBannerButtonsState();
}

bool TVCLaunchWizardView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only announces the press. The event is not consumed and goes on to the base class below,
        // so the widgets still handle it as usual.
        emit mouseClicked(watched);
        break;
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        delayCheckButtonsState();
        break;
    default:
        break;
    }
    return TVCDialogView::eventFilter(watched, event);
}
