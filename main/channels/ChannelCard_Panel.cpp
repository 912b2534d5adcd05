/*
 * Shows one channel's switch and buttons and turns the clicks into changes of the channel store.
 * updateUi reads the record and sets each control from it with the switch's signals blocked, so
 * only a user's click reaches on_EnableSwitch_toggled. That slot runs a chain of checks: same
 * platform, an enabled exclusive channel, the channel being exclusive itself, then the limit on
 * the number selected. The first check that applies settles the matter, either by storing the new
 * status or by putting the switch back. Questions to the user block in their own event loop, so
 * other events can arrive while one is open.
 */
#include "ChannelCard.h"

#include "ChannelCommonFunctions.h"
#include "ChannelOperations.h"
#include "ChannelOperations.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QUrl>

using namespace ChannelData;

namespace {

const char kModule[] = "Channels";
const char kYoutubeSite[] = "https://studio.youtube.com";

// Cancel is the default button, and any result other than Yes counts as no, so a box that is
// merely dismissed changes nothing.
bool askYes(const QString &message)
{
    const TVCAlertView::ButtonTexts buttons{{QDialogButtonBox::Yes, QObject::tr("OK")},
                                            {QDialogButtonBox::Cancel, QObject::tr("Cancel")}};
    return TVCAlertView::question(nullptr, QObject::tr("Channels.Confirm"), message, buttons, QDialogButtonBox::Cancel) ==
           QDialogButtonBox::Yes;
}

// The object name makes the button reachable for style sheet selectors, so renaming one can cost
// it its look.
QPushButton *panelButton(const char *name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // Tips also while the window is inactive.
    button->setAttribute(Qt::WA_AlwaysShowToolTips);
    return button;
}

} // namespace

ChannelConfigPannel::ChannelConfigPannel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChannelConfigPannel"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_enableSwitch = panelButton("EnableSwitch", this);
    m_enableSwitch->setCheckable(true);
    m_showInfoBtn = panelButton("showInfoBtn", this);
    m_shareBtn = panelButton("ShareBtn", this);
    m_configBtn = panelButton("ConfigBtn", this);
    m_layout->addWidget(m_enableSwitch);
    m_layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_layout->addWidget(m_showInfoBtn);
    m_layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_layout->addWidget(m_shareBtn);
    // This spacer is kept in a member, unlike the two before it, because it leaves and rejoins the
    // row together with the config button.
    m_configSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout->addItem(m_configSpacer);
    m_layout->addWidget(m_configBtn);
    retranslate();

    // The slots bear names in Qt's auto-connect form and the buttons bear the matching object
    // names, so a call of connectSlotsByName on top of these lines would run each slot twice per
    // click.
    connect(m_enableSwitch, &QPushButton::toggled, this, &ChannelConfigPannel::on_EnableSwitch_toggled);
    connect(m_showInfoBtn, &QPushButton::clicked, this, &ChannelConfigPannel::on_showInfoBtn_clicked);
    connect(m_shareBtn, &QPushButton::clicked, this, &ChannelConfigPannel::on_ShareBtn_clicked);
    connect(m_configBtn, &QPushButton::clicked, this, &ChannelConfigPannel::on_ConfigBtn_clicked);
}

ChannelConfigPannel::~ChannelConfigPannel()
{
    // Out of the row (while live) the layout does not own the config spacer.
    if (!m_configInRow)
        delete m_configSpacer;
}

void ChannelConfigPannel::setChannelID(const QString &uuid)
{
    m_uuid = uuid;
    updateUi();
}

// With no record for the id the controls stay as they were. Call this again after the store
// changes, since the panel does not subscribe to the store here.
void ChannelConfigPannel::updateUi()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QVariantMap record = store->getChanelInfoRef(m_uuid);
    if (record.isEmpty())
        return;
    updateFromRecord(record);
    // During a rehearsal only the listed channel names keep a usable panel. Disabling the panel
    // disables its buttons too, whatever updateFromRecord has set on each of them.
    setEnabled(!store->isRehearsal ||
               channel_data::g_rehearsalingConfigEnabledList.contains(getInfo(record, channel_data::g_channelName)));
}

void ChannelConfigPannel::updateFromRecord(const QVariantMap &record)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // setChecked emits toggled when the state changes. Without the blocker a plain refresh would
    // run on_EnableSwitch_toggled as if the user had clicked, with its questions and its write to
    // the store.
    QSignalBlocker blocker(m_enableSwitch);
    const bool on = getInfo(record, channel_data::g_channelUserStatus, -1) == 1;
    const int status = getInfo(record, channel_data::g_channelStatus, 0);
    const int type = getInfo(record, channel_data::g_data_type, 0);
    const bool living = store->isLiving();
    // The live count also takes in expired channels, because they can still be switched on during
    // a stream.
    const int selected = living ? store->countSelectedValidOrExpired() : store->currentSelectedCount();

    m_enableSwitch->setChecked(on);
    m_enableSwitch->setToolTip(on ? tr("Channels.EnableTip") : tr("Channels.DisableTip"));
    const bool expired = status == Expired || status == ExpiredOther;
    // While live a channel can only be switched off, and only if another stays on: with selected 2
    // and on true the switch works, with selected 1 it is locked, and with on false it is locked
    // too. An expired channel can be switched off but not on again.
    m_enableSwitch->setEnabled((!living || (selected > 1 && on)) && (status == Valid || (expired && on)));

    m_showInfoBtn->setProperty("data_type", type);
    // Style rules that select on a dynamic property are not evaluated again by setProperty alone,
    // so the style is refreshed after it.
    refreshStyle(m_showInfoBtn);
    if (type == PlatformChannel) {
        m_showInfoBtn->setToolTip(tr("LiveInfo.liveinformation"));
        m_showInfoBtn->setEnabled(status == Valid);
        const bool hasShare = record.contains(channel_data::g_shareUrl) || record.contains(channel_data::g_shareUrlTemp);
        m_shareBtn->setEnabled(hasShare && (status == Expired || status == Valid));
    } else if (type == RtmpChannel) {
        m_showInfoBtn->setToolTip(tr("Channels.EditRTMPTips"));
        m_showInfoBtn->setEnabled(!living);
        m_shareBtn->setEnabled(false);
    }

    m_configBtn->setVisible(!living);
    // A hidden button takes no room, but its expanding spacer would still claim a share of the
    // row, so both leave the layout while live. removeItem hands the spacer over without deleting
    // it, and the flag records that. It also keeps repeated updates in the same state from adding
    // or removing twice.
    if (living && m_configInRow) {
        m_layout->removeItem(m_configSpacer);
        m_layout->removeWidget(m_configBtn);
        m_configInRow = false;
    } else if (!living && !m_configInRow) {
        m_layout->addItem(m_configSpacer);
        m_layout->addWidget(m_configBtn);
        m_configInRow = true;
    }
}

void ChannelConfigPannel::revertSwitch(bool on)
{
    {
        // A toggle signal here would start the whole chain of questions again from within its own
        // answer.
        QSignalBlocker blocker(m_enableSwitch);
        m_enableSwitch->setChecked(on);
    }
    TVCChannelDataAPI::getInstance()->setChannelUserStatus(m_uuid, on ? Enabled : Disabled, true);
}

bool ChannelConfigPannel::confirmSameChannelEnabled(const QVariantMap &record)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QString name = getInfo(record, channel_data::g_channelName);
    // No other channel of this platform is selected, so the caller goes on with its next check.
    if (store->getCurrentSelectedPlatformChannels(name, PlatformChannel).isEmpty())
        return false;
    if (askYes(tr("Channels.ChildDisableWaring").arg(translatePlatformName(name)))) {
        // A yes first reduces the platform's selection in favour of this channel and then stores
        // its own status.
        keepSingleSelectedSubChannel(m_uuid);
        store->setChannelUserStatus(m_uuid, Enabled, true);
    } else {
        revertSwitch(false);
    }
    return true;
}

// Deals with an exclusive channel that is already on when another one is being switched on. It
// stops at the first one found, and returns true for either answer, so the limit check further
// down is then not reached.
bool ChannelConfigPannel::confirmExclusiveEnabled()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const auto all = store->getAllChannelInfo();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!isExclusiveChannel(*it) || getInfo(*it, channel_data::g_channelUserStatus, -1) != 1)
            continue;
        // An RTMP channel's name gets a suffix unless it already holds the word in any case:
        // "CUSTOM" is asked about as "CUSTOM RTMP", while "My rtmp" stays as it is.
        QString name = getInfo(*it, channel_data::g_channelName);
        if (getInfo(*it, channel_data::g_data_type, 0) == RtmpChannel &&
            !name.contains(QStringLiteral("RTMP"), Qt::CaseInsensitive))
            name += QStringLiteral(" RTMP");
        if (askYes(tr("Channels.TovaDisableWarning").arg(translatePlatformName(name)))) {
            // The old channel goes off before the new one comes on, so the two are not enabled
            // side by side in between.
            store->setChannelUserStatus(it.key(), Disabled, true);
            store->setChannelUserStatus(m_uuid, Enabled, true);
        } else {
            revertSwitch(false);
        }
        return true;
    }
    return false;
}

void ChannelConfigPannel::on_EnableSwitch_toggled(bool checked)
{
    TVC_UI_STEP(kModule, checked ? " Switch Channel  ON" : " Switch Channel OFF", "Clicked");
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    QVariantMap record;
    {
        // The lock covers only the read. The questions below wait for the user, and holding it
        // that long would keep every writer of the channels waiting.
        QReadLocker locker(&store->channelsLock);
        record = store->getChannelInfo(m_uuid);
    }
    const int type = getInfo(record, channel_data::g_data_type, 0);
    if (!checked) {
        // Only a live stream needs a confirmation for switching off. A no puts the switch back on
        // and stores that status again.
        if (store->isLiving() &&
            !askYes(tr("Channels.DisableWarnig").arg(translatePlatformName(getInfo(record, channel_data::g_channelName))))) {
            revertSwitch(true);
            return;
        }
        store->setChannelUserStatus(m_uuid, Disabled, true);
        return;
    }
    // The record's own status is not yet 1 here, so it never counts itself below.
    if (type == PlatformChannel && confirmSameChannelEnabled(record))
        return;
    if (confirmExclusiveEnabled())
        return;
    if (isExclusiveChannel(record)) {
        // The others are cleared first and this channel is enabled last, so that the clearing
        // cannot undo it.
        deselectAllChannels();
        store->setChannelUserStatus(m_uuid, Enabled, true);
        return;
    }
    // The count does not yet include this channel: with 5 selected it becomes the sixth, with 6
    // selected it is refused.
    if (store->currentSelectedCount() > 5) {
        TVCAlertView::warning(nullptr, tr("Alert.Title"), tr("Channels.info.selectedLimited"), QDialogButtonBox::Ok);
        revertSwitch(false);
        return;
    }
    store->setChannelUserStatus(m_uuid, Enabled, true);
}

void ChannelConfigPannel::on_showInfoBtn_clicked()
{
    TVC_UI_STEP(kModule, "Show Live Info", "Clicked");
    hide();
    showChannelConfig(m_uuid);
}

void ChannelConfigPannel::on_ShareBtn_clicked()
{
    hide();
    TVC_UI_STEP(kModule, " Share Button ", "Clicked");
    showShareView(m_uuid);
}

void ChannelConfigPannel::on_ConfigBtn_clicked()
{
    QSignalBlocker blocker(this);
    // The shared pointer keeps the menu alive through exec, which returns only when the menu has
    // closed.
    QSharedPointer<QMenu> menu = createSharedMenu(this);
    QAction *disconnect = menu->addAction(tr("Channels.Disconnect"));
    // Queued, so that the removal question does not open its own event loop inside the menu's
    // trigger handling.
    connect(disconnect, &QAction::triggered, this, &ChannelConfigPannel::askDeleteChannel, Qt::QueuedConnection);
    if (TVCChannelDataAPI::getInstance()->getChannelStatus(m_uuid) == EmptyChannel) {
        QAction *goTo = menu->addAction(tr("Channels.GoTo"));
        goTo->setShortcut(QKeySequence());
        connect(goTo, &QAction::triggered, this, []() {
            tvc_open_web_link(QLatin1String(kYoutubeSite) + QStringLiteral("/live_dashboard"), kModule);
        });
    }
    menu->exec(QCursor::pos());
    hide();
}

void ChannelConfigPannel::askDeleteChannel()
{
    // The question below runs an event loop, so this slot can be entered again before the first
    // call has returned.
    if (m_asking) {
        TVC_UI_STEP(kModule, " Remove Channel again ", "Clicked");
        return;
    }
    TVC_UI_STEP(kModule, " Remove Channel ", "Clicked");
    m_asking = true;
    blockSignals(true);
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QVariantMap record = store->getChannelInfo(m_uuid);
    // Channels other than platform ones are named by this word in the question, not by their
    // stored name.
    QString name = QStringLiteral("RTMP");
    if (getInfo(record, channel_data::g_data_type, 0) == PlatformChannel)
        name = getInfo(record, channel_data::g_channelName, QStringLiteral("RTMP"));
    // The panel removes nothing itself but passes the request on. The signal belongs to the store,
    // so blocking the panel's own signals does not hold it back.
    if (askYes(tr("Channels.DisconnectWarning").arg(translatePlatformName(name))))
        emit store->sigTryRemoveChannel(m_uuid, true, true);
    m_asking = false;
    blockSignals(false);
}

void ChannelConfigPannel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

// Runs from the constructor and at each language change. The tips set here are the general ones;
// updateFromRecord sets those of the switch and the info button by state at the next updateUi.
void ChannelConfigPannel::retranslate()
{
    auto form = [](const char *text) { return QCoreApplication::translate("ChannelConfigPannel", text); };
    m_enableSwitch->setText(form("On"));
    m_showInfoBtn->setText(form("Info"));
    m_shareBtn->setText(form("Share"));
    m_configBtn->setText(form("Config"));
    const QList<QPair<QPushButton *, const char *>> tips{{m_enableSwitch, "Channels.EnableTip"},
                                                        {m_showInfoBtn, "LiveInfo.liveinformation"},
                                                        {m_shareBtn, "Channels.ShareTip"}};
    for (const auto &tip : tips) {
        tip.first->setToolTip(form(tip.second));
        tip.first->setWhatsThis(form(tip.second));
    }
}
