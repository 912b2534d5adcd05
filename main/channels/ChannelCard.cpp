/*
 * Builds and drives the card of one channel: avatar and badge, name, category line, error text and
 * viewer and like counts, with a panel laid over it on hover. setChannelID() has to come before
 * updateUi(), which copies the channel's record from the shared store into m_record and then sets
 * icons, layout and texts from it. The layout step picks one of four states, and these also start
 * or stop the timer that rereads the counts from the store. Texts are cut to the current widget
 * widths, so they are set again once the layout has settled. Hover events pass through
 * eventFilter(), which shows and hides the panel.
 */
#include "ChannelCard.h"

#include "ChannelCommonFunctions.h"
#include "ComplexHeaderIcon.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "log-setup.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace ChannelData;

namespace {

const QString kChecked = QStringLiteral("Checked");
const QChar kMiddleDot(0x00B7);

// The object name is what style sheets and findChild() select by, so renaming one can silently
// drop its styling.
QFrame *frame(const char *name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

QLabel *label(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Creating the layout with a parent also installs it there. Margins and spacing are set explicitly
// because the defaults come from the widget style and would add gaps.
template<typename Layout> Layout *bareLayout(QWidget *parent, int spacing = 0)
{
    auto *layout = new Layout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Tests whether a key ends with the given text, ignoring case: "Public" becomes the pattern
// ".+Public", which matches "youtube.privacy.public", and that key's translation is returned. Text
// that fits no key comes back unchanged. The caller must keep empty text out, since ".+" alone
// would match the first key.
QString translateYoutubePrivacy(const QString &line)
{
    for (const char *key : {"youtube.privacy.public", "youtube.privacy.unlisted", "youtube.privacy.private"}) {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(".+") + line),
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(QLatin1String(key)).hasMatch())
            return QCoreApplication::translate("ChannelCapsule", key);
    }
    return line;
}

} // namespace

// ---- the card

ChannelCapsule::ChannelCapsule(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChannelCapsule"));
    auto *row = bareLayout<QHBoxLayout>(this);
    m_headerPart = frame("HeaderPart", this);
    auto *headerLayout = bareLayout<QHBoxLayout>(m_headerPart);
    m_userIcon = new ComplexHeaderIcon(m_headerPart);
    m_userIcon->setObjectName(QStringLiteral("UserIcon"));
    headerLayout->addWidget(m_userIcon);

    m_infoPart = frame("InfoPart", this);
    auto *infoLayout = bareLayout<QVBoxLayout>(m_infoPart);
    m_textFrame = frame("TextFrame", m_infoPart);
    auto *textLayout = bareLayout<QVBoxLayout>(m_textFrame);
    QFrame *nickFrame = frame("NickNameFrame", m_textFrame);
    auto *nickLayout = bareLayout<QHBoxLayout>(nickFrame);
    m_userName = label("UserName", nickFrame);
    m_userName->setWordWrap(false);
    m_userName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stateActive = label("StateActive", nickFrame);
    nickLayout->addWidget(m_userName);
    nickLayout->addWidget(m_stateActive);
    m_catogeryFrame = frame("CatogeryFrame", m_textFrame);
    auto *catLayout = bareLayout<QHBoxLayout>(m_catogeryFrame);
    m_catogeryName = label("CatogeryName", m_catogeryFrame);
    m_catogeryName->setWordWrap(true);
    m_catogeryName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    catLayout->addWidget(m_catogeryName);
    textLayout->addWidget(nickFrame);
    textLayout->addWidget(m_catogeryFrame);

    m_errorFrame = frame("ErrorFrame", m_infoPart);
    auto *errorLayout = bareLayout<QHBoxLayout>(m_errorFrame);
    m_errorLabel = label("ErrorLabel", m_errorFrame);
    errorLayout->addWidget(m_errorLabel);

    m_channelInfo = frame("ChannelInfo", m_infoPart);
    auto *figures = bareLayout<QHBoxLayout>(m_channelInfo, 5);
    m_viewerFrame = frame("ViewerFrame", m_channelInfo);
    auto *viewerLayout = bareLayout<QHBoxLayout>(m_viewerFrame, 2);
    m_viewerPicLabel = label("ViewerPicLabel", m_viewerFrame);
    m_viewerPicLabel->setMaximumWidth(86);
    m_viewerNumberLabel = label("ViewerNumberLabel", m_viewerFrame);
    viewerLayout->addWidget(m_viewerPicLabel);
    viewerLayout->addWidget(m_viewerNumberLabel);
    m_likeInfo = frame("LikeInfo", m_channelInfo);
    auto *likeLayout = bareLayout<QHBoxLayout>(m_likeInfo, 2);
    m_likePicLabel = label("LikePicLabel", m_likeInfo);
    m_likeNumberLabel = label("LikeNumberLabel", m_likeInfo);
    likeLayout->addWidget(m_likePicLabel);
    likeLayout->addWidget(m_likeNumberLabel);
    figures->addWidget(m_viewerFrame);
    figures->addWidget(m_likeInfo);
    figures->addStretch();

    infoLayout->addWidget(m_textFrame);
    infoLayout->addWidget(m_errorFrame);
    infoLayout->addWidget(m_channelInfo);
    row->addWidget(m_headerPart);
    // The stretch gives the info part all the width the header does not need.
    row->addWidget(m_infoPart, 1);
    // Both stay hidden until updateUi() has a record and picks a layout.
    m_errorFrame->hide();
    m_channelInfo->hide();
    retranslate();

    // Without this attribute Qt sends no hover events to the widget, and eventFilter() would never
    // open the panel.
    setAttribute(Qt::WA_Hover);
    // The card filters its own events, so one eventFilter() handles both card and panel.
    installEventFilter(this);
    // A child of the card but in no layout, so its geometry is set by hand in showConfigPannel()
    // and resizeEvent().
    m_pannel = new ChannelConfigPannel(this);
    m_pannel->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_pannel->setAttribute(Qt::WA_Hover);
    m_pannel->installEventFilter(this);
    m_pannel->hide();

    // Only the interval is set here; updateStatistics() decides when the timer runs.
    m_statisticsTimer.setInterval(5000);
    connect(&m_statisticsTimer, &QTimer::timeout, this, &ChannelCapsule::refreshStatisticValues);
    // Keeps a late tick from asking the store for data while the application shuts down.
    connect(qApp, &QCoreApplication::aboutToQuit, &m_statisticsTimer, &QTimer::stop);
    // A new DPI changes the widths the texts were cut to, so they are cut again after the widgets
    // have resized.
    TVCDpiHelper().notifyDpiChanged(this, [this](double) { delayUpdateTexts(); });
}

ChannelCapsule::~ChannelCapsule()
{
    // Deleted with the card: a card goes from the event loop or at the strip's end, never inside
    // its panel's own handlers.
    if (m_pannel) {
        // Destroying a widget can still send it events, so the filter goes first and eventFilter()
        // is not entered for a panel being torn down.
        m_pannel->removeEventFilter(this);
        delete m_pannel.data();
    }
}

// Only stores the id here and in the panel; nothing is redrawn until updateUi().
void ChannelCapsule::setChannelID(const QString &uuid)
{
    m_uuid = uuid;
    m_pannel->setChannelID(uuid);
}

// An empty record, as for an id the store does not hold, leaves the card showing its last state.
void ChannelCapsule::updateUi()
{
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(m_uuid);
    if (record.isEmpty())
        return;
    m_record = record;
    updateIcons();
    updateByStatus();
    updateTexts();
    // The status step has just shown or hidden frames, so the widths used by the direct call may
    // be out of date. The delayed one cuts the texts again to the settled widths.
    delayUpdateTexts();
    m_pannel->updateUi();
}

// Reads back what setStateChecked() stored. The channel, RTMP and not-ready layouts leave that
// value alone while live, so the answer then is the one from before the stream; the error layout
// clears it at any time.
bool ChannelCapsule::isChecked() const
{
    return m_stateActive->property("Checked").toBool();
}

bool ChannelCapsule::isChannelDisplayed() const
{
    return TVCChannelDataAPI::getInstance()->isChannelDisplayed(m_uuid);
}

void ChannelCapsule::showConfigPannel()
{
    // The panel is a child, so the card's own rect() is already in the right coordinates and
    // covers the card exactly.
    m_pannel->setGeometry(rect());
    m_pannel->show();
    m_pannel->raise();
}

void ChannelCapsule::hideConfigPannel()
{
    m_pannel->hide();
}

// Four statuses use the channel's own avatar and badge, with the avatar round only for a platform
// channel. In the others the picture is looked up by platform name, the badge path stays empty and
// the avatar is not round.
void ChannelCapsule::updateIcons()
{
    QString avatar;
    QString badge;
    bool round = false;
    switch (getInfo(m_record, channel_data::g_channelStatus, 0)) {
    case Error:
    case Expired:
    case Valid:
    case ExpiredOther:
        getChannelIconPaths(m_uuid, avatar, badge, QStringLiteral("stremsetting-"), QString());
        round = getInfo(m_record, channel_data::g_data_type, 0) == PlatformChannel;
        break;
    default:
        avatar = getPlatformImageFromName(getInfo(m_record, channel_data::g_channelName), QString(),
                                          QStringLiteral(".*profile"));
        break;
    }
    m_userIcon->setMainPixmap(avatar, QSize(34, 34), round);
    m_userIcon->setPlatformPixmap(badge, QSize(18, 18), true);
    TVCDpiHelper().dpiDynamicUpdate(m_userIcon, false);
}

// The grouping differs from updateIcons(): Error and ExpiredOther have the channel's own icons but
// take the not-ready layout. For Expired and Valid, a data type that is neither platform nor RTMP
// leaves the layout as it was.
void ChannelCapsule::updateByStatus()
{
    const bool living = TVCChannelDataAPI::getInstance()->isLiving();
    // A missing user status reads as -1 and so counts as off.
    const bool on = getInfo(m_record, channel_data::g_channelUserStatus, -1) == 1;
    const int type = getInfo(m_record, channel_data::g_data_type, 0);
    switch (getInfo(m_record, channel_data::g_channelStatus, 0)) {
    case EmptyChannel:
    case ChannelInitError:
    case InvalidChannel:
        showErrorState();
        break;
    case Expired:
    case Valid:
        if (type == PlatformChannel)
            showChannelState(living, on);
        else if (type == RtmpChannel)
            showRtmpState(living, on);
        break;
    default:
        showNotReadyState(living, on);
        break;
    }
}

// Whether the stream is live makes no difference here: the counts stop, the texts give way to the
// message and the card becomes unchecked.
void ChannelCapsule::showErrorState()
{
    m_headerPart->setEnabled(false);
    m_infoPart->setEnabled(false);
    m_userIcon->setActive(false);
    m_userIcon->setVisible(true);
    updateStatistics(false);
    m_channelInfo->hide();
    m_textFrame->hide();
    setStateChecked(false);
    m_errorFrame->show();
    const QString error = getInfo(m_record, channel_data::g_errorString);
    m_errorLabel->setText(error);
    // The tooltip carries the whole message in case the label has no room for it.
    m_errorLabel->setToolTip(error);
}

void ChannelCapsule::showChannelState(bool living, bool on)
{
    m_headerPart->setEnabled(on);
    m_infoPart->setEnabled(on);
    m_userIcon->setActive(living && on);
    // Has to run before the visibility is set, because it fills the labels that hasStats is judged
    // by. A live channel that is switched off still shows its counts, but the timer does not renew
    // them.
    const bool hasStats = updateStatistics(living && on);
    m_channelInfo->setVisible(living && hasStats);
    m_textFrame->show();
    m_stateActive->setVisible(!living);
    if (!living)
        setStateChecked(on);
    // The category line shows only off air and the counts only while live, so the two are never
    // visible together.
    m_catogeryFrame->setVisible(!living && (!getInfo(m_record, channel_data::g_displayLine2).isEmpty() ||
                                            !getInfo(m_record, channel_data::g_catogry).isEmpty()));
    m_errorFrame->hide();
}

void ChannelCapsule::showRtmpState(bool living, bool on)
{
    m_headerPart->setEnabled(on);
    m_infoPart->setEnabled(on);
    m_userIcon->setActive(living && on);
    updateStatistics(false);
    m_channelInfo->hide();
    m_textFrame->show();
    m_stateActive->setVisible(!living);
    if (!living)
        setStateChecked(on);
    m_catogeryFrame->hide();
    m_errorFrame->hide();
    // Enables the card itself. The header and info parts keep the state set above, because Qt does
    // not re-enable a child that was disabled explicitly.
    setEnabled(true);
}

void ChannelCapsule::showNotReadyState(bool living, bool on)
{
    m_headerPart->setEnabled(false);
    m_infoPart->setEnabled(false);
    m_userIcon->setActive(false);
    const bool hasStats = updateStatistics(false);
    const bool rtmp = getInfo(m_record, channel_data::g_data_type, 0) == RtmpChannel;
    m_channelInfo->setVisible(!rtmp && living && hasStats);
    m_textFrame->show();
    m_stateActive->hide();
    // The badge is hidden in this state, but its property is still kept up to date off air for
    // isChecked().
    if (!living)
        setStateChecked(on);
    m_catogeryFrame->setVisible(!rtmp && !living);
    m_errorFrame->hide();
}

// Qt does not re-evaluate property selectors in a style sheet when a dynamic property changes, so
// the style has to be refreshed by hand. The label stays disabled in both states; only the
// property tells them apart.
void ChannelCapsule::setStateChecked(bool checked)
{
    m_stateActive->setProperty("Checked", checked);
    m_stateActive->setEnabled(false);
    refreshStyle(m_stateActive);
}

// Refreshes the counts once even when run is false, then tells whether there are any. An empty
// label reliably means a missing count, since formatCount() turns empty text into "0". With
// neither count present the timer stops, and a later updateUi() has to start it.
bool ChannelCapsule::updateStatistics(bool run)
{
    refreshStatisticValues();
    const bool hasStats = !m_viewerNumberLabel->text().isEmpty() || !m_likeNumberLabel->text().isEmpty();
    if (run && hasStats)
        m_statisticsTimer.start(5000);
    else
        m_statisticsTimer.stop();
    return hasStats;
}

void ChannelCapsule::refreshStatisticValues()
{
    // Read afresh from the store rather than from m_record, so that timer ticks pick up new counts
    // without a full updateUi().
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(m_uuid);
    const bool english = tvc_is_match_current_language(QStringLiteral("en-US"));
    // A key missing from the record clears the number and hides its frame, while a key with an
    // empty value still shows as "0".
    auto show = [&](const QString &key, const QString &pixKey, const QString &defaultPix, QFrame *frame,
                    QLabel *pic, QLabel *number) {
        const bool present = record.contains(key);
        number->setText(present ? formatCount(getInfo(record, key, QStringLiteral("0")), english) : QString());
        if (present)
            pic->setStyleSheet(QStringLiteral("image: url(%1);color:transparent;")
                                   .arg(getInfo(record, pixKey, defaultPix)));
        frame->setVisible(present);
    };
    show(channel_data::g_viewers, channel_data::g_viewersPix, channel_data::g_defaultViewerIcon, m_viewerFrame,
         m_viewerPicLabel, m_viewerNumberLabel);
    show(channel_data::g_likes, channel_data::g_likesPix, channel_data::g_defaultLikeIcon, m_likeInfo, m_likePicLabel,
         m_likeNumberLabel);
}

// Expects plain digits without separators, because every choice goes by length alone. Up to six
// digits are shown in full, so "12345" becomes "12,345"; longer numbers are cut to a unit, never
// rounded.
QString ChannelCapsule::formatCount(const QString &text, bool english)
{
    QString digits = text.simplified();
    const int n = digits.size();
    if (n == 0)
        return QStringLiteral("0");
    if (n <= 3)
        return digits;
    if (n <= 6)
        return digits.insert(n - 3, QLatin1Char(','));

    const char *unit = nullptr;
    auto chop = [&digits](int k) { digits.chop(k); };
    if (english) {
        // "1234567" loses five digits to leave "12", and the point goes in at 7 - 6 = 1, giving
        // "1.2". Nine digits, "123456789", give "123.4".
        if (n <= 9) {
            chop(5);
            digits.insert(n - 6, QLatin1Char('.'));
            unit = "Channels.Mill";
        } else {
            // "1234567890" keeps "12", and the point at 10 - 9 = 1 makes "1.2".
            chop(8);
            digits.insert(n - 9, QLatin1Char('.'));
            unit = "Channels.Bill";
        }
    } else if (n == 7) {
        // "1234567" becomes "123" of this unit, without a decimal.
        chop(4);
        unit = "Channels.Wan";
    } else if (n == 8) {
        // "12345678" keeps "1234", shown as "1,234".
        chop(4);
        digits.insert(1, QLatin1Char(','));
        unit = "Channels.Wan";
    } else if (n == 9) {
        // "123456789" keeps "12", shown as "1.2".
        chop(7);
        digits.insert(1, QLatin1Char('.'));
        unit = "Channels.Yi";
    } else {
        // From ten digits on, only whole units are shown: "1234567890" gives "12".
        chop(8);
        unit = "Channels.Yi";
    }
    // Drops an empty decimal: "1000000" in English is first "1.0", then "1".
    if (digits.endsWith(QStringLiteral(".0")))
        digits.remove(QStringLiteral(".0"));
    return digits + QCoreApplication::translate("ChannelCapsule", unit);
}

// The 100 ms give the layout time to settle. With the card as context the shot is dropped if the
// card goes first, and an empty m_record is skipped because the name would otherwise read "No
// Name". Calls are not merged; each one posts its own update.
void ChannelCapsule::delayUpdateTexts()
{
    QPointer<ChannelCapsule> self(this);
    QTimer::singleShot(100, this, [self]() {
        if (self && !self->m_record.isEmpty())
            self->updateTexts();
    });
}

void ChannelCapsule::updateTexts()
{
    // The name shares its row with the badge: a 200 pixel frame with a visible 60 pixel badge
    // leaves 140 for the name. A hidden badge takes nothing off.
    int w = m_textFrame->width();
    if (m_stateActive->isVisible())
        w -= m_stateActive->width();
    m_userName->resize(w, m_userName->height());
    // Resized before the line is cut, because its width is read back below as the limit.
    m_catogeryName->resize(m_textFrame->width(), m_catogeryName->height());
    m_userName->setText(getElidedText(m_userName, getInfo(m_record, channel_data::g_displayLine1, QStringLiteral("No Name")), w));

    const QString platform = getInfo(m_record, channel_data::g_channelName);
    QString line = getInfo(m_record, channel_data::g_displayLine2);
    // Empty text is kept out, as translateYoutubePrivacy() would take it for the first privacy
    // word.
    if (platform.contains(QStringLiteral("YouTube")) && !line.isEmpty())
        line = translateYoutubePrivacy(line);
    const int c = m_catogeryName->width();
    // Three middle dots in a row separate the two halves of the line. For two platforms, a line
    // with exactly two halves is cut half by half, so a long first half cannot push out the
    // second.
    const QStringList parts = line.split(QString(3, kMiddleDot));
    if ((platform == QStringLiteral("ZORBI") || platform == QStringLiteral("Kelto Shopping LIVE")) && !line.isEmpty() &&
        parts.size() == 2) {
        // With a width of 200 each half gets 90, leaving 20 for the spaced dot between them.
        const int half = int(0.45 * c);
        line = getElidedText(m_catogeryName, parts.at(0), half) + QLatin1Char(' ') + kMiddleDot + QLatin1Char(' ') +
               getElidedText(m_catogeryName, parts.at(1), half);
    } else {
        line = getElidedText(m_catogeryName, line, c);
    }
    m_catogeryName->setText(line);
}

// Measures against the fourth widget up the parent chain, so an extra container between the two
// changes what is tested. With fewer ancestors the card counts as fully visible.
bool ChannelCapsule::isPartlyHidden() const
{
    QWidget *ancestor = parentWidget();
    for (int i = 1; ancestor && i < 4; ++i)
        ancestor = ancestor->parentWidget();
    if (!ancestor)
        return false;
    const QPoint centre = contentsRect().center();
    // The outer points lie 20 pixels inside the edges: a card 200 wide is tested at its centre and
    // 80 to either side. About 20 pixels may therefore be cut off at a side before the card counts
    // as partly hidden.
    const int reach = width() / 2 - 20;
    const QRect area = ancestor->contentsRect();
    for (const QPoint &p : {centre, centre - QPoint(reach, 0), centre + QPoint(reach, 0)}) {
        if (!area.contains(mapTo(ancestor, p)))
            return true;
    }
    return false;
}

// Returning true ends the event here. A wheel turn over the panel hides it but is not consumed, so
// it goes on to be handled as usual.
bool ChannelCapsule::eventFilter(QObject *watched, QEvent *event)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (watched == m_pannel) {
        if (event->type() == QEvent::Wheel) {
            hideConfigPannel();
        } else if (event->type() == QEvent::HoverLeave) {
            hideConfigPannel();
            return true;
        }
    } else if (watched == this) {
        if (event->type() == QEvent::HoverLeave) {
            auto *hover = static_cast<QHoverEvent *>(event);
            // The panel covers the whole card, so a leave whose position is still inside the card
            // does not mean the mouse has gone, and the panel stays. The panel's own leave event
            // closes it later.
            if (rect().contains(hover->pos()))
                return false;
            hideConfigPannel();
            return true;
        }
        // Acts on moves rather than on entering, so if the store was busy or the card partly
        // hidden when the mouse came in, the next move after that has passed still opens the
        // panel.
        if (event->type() == QEvent::HoverMove && store->isIdle() && !isPartlyHidden() && m_pannel->isHidden() &&
            !store->isLiveStateChanging()) {
            showConfigPannel();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// A hidden panel needs nothing here, since showConfigPannel() sets its geometry each time.
void ChannelCapsule::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_pannel && m_pannel->isVisible())
        m_pannel->setGeometry(rect());
}

void ChannelCapsule::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

// Only the badge has a fixed text. The count units and the privacy word are translated as they are
// formed, so they change language when refreshStatisticValues() and updateTexts() next run.
void ChannelCapsule::retranslate()
{
    m_stateActive->setText(QCoreApplication::translate("ChannelCapsule", "Channels.Online"));
}
