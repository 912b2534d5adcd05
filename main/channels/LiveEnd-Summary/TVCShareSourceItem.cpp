/*
 * Builds and drives the card that shares one channel's broadcast. The constructor lays out the
 * widgets once; setChannelData then fills them from a channel record and stores the address to
 * open on the goto, Facebook and Twitter buttons as the property SHARE_URL_KEY. Later clicks read
 * that property and not the visible text, which may be cut short. The fixed texts come from
 * retranslate, at construction and again on a language change, and need no record.
 */
#include "TVCShareSourceItem.h"

#include "ChannelCommonFunctions.h"
#include "ChannelItem.h"
#include "TVCDpiHelper.h"
#include "channel-data.h"
#include "link-opener.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

using namespace channel_data;
using namespace ChannelData;

namespace {

QString formText(const char *key)
{
    return QCoreApplication::translate("ShareSourceItem", key);
}

QPushButton *flatButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    return button;
}

} // namespace

// Qt does not look at property selectors again when a property changes, so the style is refreshed
// here for the checked look to appear.
void CheckedFrame::setChecked(bool checked)
{
    m_checked = checked;
    refreshStyle(this);
}

TVCShareSourceItem::TVCShareSourceItem(QWidget *parent) : TVCWidgetDpiAdapterHelper<QFrame>(parent)
{
    setObjectName(QStringLiteral("ShareSourceItem"));
    resize(614, 328);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto *titleFrame = new QFrame(this);
    titleFrame->setObjectName(QStringLiteral("TitleFrame"));
    auto *titleLayout = new QHBoxLayout(titleFrame);
    titleLayout->setContentsMargins(0, 10, 10, 0);
    titleLayout->addStretch(1);
    m_closeBtn = new QPushButton(titleFrame);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    titleLayout->addWidget(m_closeBtn);
    top->addWidget(titleFrame);

    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("ContentFrame"));
    auto *contentLayout = new QVBoxLayout(content);
    m_titleLabel = new QLabel(content);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(m_titleLabel);
    m_userIcon = new ComplexHeaderIcon(content);
    m_userIcon->setObjectName(QStringLiteral("UserIconLabel"));
    contentLayout->addWidget(m_userIcon, 0, Qt::AlignHCenter);
    m_nameLabel = new QLabel(content);
    m_nameLabel->setObjectName(QStringLiteral("DisnameLabel"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(m_nameLabel);
    m_gotoBtn = new QPushButton(content);
    m_gotoBtn->setObjectName(QStringLiteral("GotoBtn"));
    contentLayout->addWidget(m_gotoBtn, 0, Qt::AlignHCenter);

    auto *urls = new QFrame(content);
    urls->setObjectName(QStringLiteral("UrlSFrame"));
    auto *urlsLayout = new QHBoxLayout(urls);
    urlsLayout->setSpacing(5);
    urlsLayout->setContentsMargins(0, 5, 0, 0);
    m_urlFrame = new CheckedFrame(urls);
    m_urlFrame->setObjectName(QStringLiteral("UrlComplexFrame"));
    auto *urlLayout = new QHBoxLayout(m_urlFrame);
    m_urlBtn = flatButton(m_urlFrame, "UrlPtn");
    urlLayout->addWidget(m_urlBtn, 1);
    m_copyBtn = flatButton(m_urlFrame, "CopyBtn");
    m_copyBtn->setCheckable(true);
    urlLayout->addWidget(m_copyBtn);
    urlsLayout->addWidget(m_urlFrame, 1);
    auto *links = new QFrame(urls);
    links->setObjectName(QStringLiteral("UrlLinkFrame"));
    auto *linksLayout = new QHBoxLayout(links);
    linksLayout->setObjectName(QStringLiteral("UrlsLayout"));
    linksLayout->setSpacing(5);
    m_facebookBtn = flatButton(links, "OpenUrlFaceBook");
    m_twitterBtn = flatButton(links, "OpenUrlTwitter");
    linksLayout->addWidget(m_facebookBtn);
    linksLayout->addWidget(m_twitterBtn);
    urlsLayout->addWidget(links);
    contentLayout->addWidget(urls);
    top->addWidget(content, 1);
    retranslate();

    TVCDpiHelper dpiHelper;
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(70)});
    // Finds on_CloseBtn_clicked through the object name CloseBtn, so the button must exist and be
    // named before this call; renaming it would cut the connection. The other buttons are
    // connected by hand below.
    QMetaObject::connectSlotsByName(this);
    // The copy button is checkable: a click toggles it, and the surrounding frame takes over the
    // checked state for its style.
    connect(m_copyBtn, &QPushButton::toggled, m_urlFrame, &CheckedFrame::setChecked);
    connect(m_copyBtn, &QPushButton::clicked, this, &TVCShareSourceItem::onCopyPressed);
    for (QPushButton *link : {m_gotoBtn, m_twitterBtn, m_facebookBtn})
        connect(link, &QPushButton::clicked, this, &TVCShareSourceItem::openUrl);
    // A new DPI can change the card's size, so its place over the parent is worked out again.
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool) { moveToParentCenter(); });
}

TVCShareSourceItem::~TVCShareSourceItem() = default;

void TVCShareSourceItem::retranslate()
{
    m_closeBtn->setText(formText("close"));
    m_titleLabel->setText(formText("Channels.ShareBroadcast"));
    m_gotoBtn->setText(formText("Channels.GotoShare"));
    m_copyBtn->setText(formText("Copy"));
    m_facebookBtn->setText(QStringLiteral("f"));
    m_facebookBtn->setToolTip(formText("Channels.FacebookShareTip"));
    m_twitterBtn->setText(QStringLiteral("t"));
    m_twitterBtn->setToolTip(formText("Channels.TwitterShareTip"));
}

// The name and the address are shortened to the widths the widgets have at this moment. The
// address under g_shareUrlTemp wins over the one under g_shareUrl; with neither, the goto button
// carries an empty one, which onCopyPressed turns away.
void TVCShareSourceItem::setChannelData(const QVariantMap &record)
{
    if (record != channelInfo)
        channelInfo = record;
    const QString name = getInfo(channelInfo, g_displayLine1);
    m_nameLabel->setText(getElidedText(m_nameLabel, name, m_nameLabel->contentsRect().width()));
    QString address = getInfo(channelInfo, g_shareUrlTemp);
    if (address.isEmpty())
        address = getInfo(channelInfo, g_shareUrl);
    m_gotoBtn->setProperty(SHARE_URL_KEY, address);
    m_urlBtn->setText(getElidedText(m_urlBtn, address, m_urlBtn->contentsRect().width()));
    // Percent-encoding keeps the name and the address inside their own query parameters: "a&b"
    // becomes "a%26b", while a bare & would begin a new parameter.
    const QString encodedName = QString::fromUtf8(QUrl::toPercentEncoding(name));
    const QString encodedAddress = QString::fromUtf8(QUrl::toPercentEncoding(address));
    m_facebookBtn->setProperty(SHARE_URL_KEY, QStringLiteral("https://www.facebook.com/sharer/sharer.php?u=") + encodedAddress);
    m_twitterBtn->setProperty(SHARE_URL_KEY, QStringLiteral("https://twitter.com/intent/tweet?text=") + encodedName
                                                 + QStringLiteral(" Broadcast Share &url=") + encodedAddress);
    QString avatar;
    QString badge;
    getChannelIconPaths(getInfo(channelInfo, g_channelUUID), avatar, badge, QString(), QStringLiteral(".*profile"));
    m_userIcon->setMainPixmap(avatar, QSize(110, 110), true);
    m_userIcon->setPlatformPixmap(badge, QSize(34, 34), true);
    TVCDpiHelper::dpiDynamicUpdate(this, true);
}

// Takes the address from the goto button, since m_urlBtn may show a shortened one. With no address
// the clipboard keeps its content and UrlCopied is not emitted.
void TVCShareSourceItem::onCopyPressed()
{
    const QString address = getPropertyString(m_gotoBtn, SHARE_URL_KEY);
    if (address.isEmpty())
        return;
    QApplication::clipboard()->setText(address);
    emit UrlCopied();
    m_copyBtn->setEnabled(false);
}

// Serves three buttons and learns from sender() which one was clicked, so it has to run as a slot;
// in a plain call sender() is null.
void TVCShareSourceItem::openUrl()
{
    // The share address comes from the platform's reply.
    tvc_open_web_link(getPropertyString(sender(), SHARE_URL_KEY), "main/end");
}

void TVCShareSourceItem::on_CloseBtn_clicked()
{
    close();
}

// Half the size difference is the offset from the parent's corner: a 1000 by 800 parent and a 614
// by 328 card leave 386 by 472, so the card goes 193 right and 236 down. The parent's own position
// is added, which puts the result in the coordinates of its pos().
void TVCShareSourceItem::moveToParentCenter()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const QSize gap = parent->size() - size();
    move(parent->pos() + QPoint(qRound(gap.width() / 2.0), qRound(gap.height() / 2.0)));
}

// The name and the address stay as setChannelData wrote them, since they come from the record.
void TVCShareSourceItem::changeEvent(QEvent *event)
{
    TVCWidgetDpiAdapterHelper<QFrame>::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
