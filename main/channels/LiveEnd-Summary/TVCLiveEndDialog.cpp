/*
 * Shows the closing page after a live, a recording or a rehearsal. The dialog's type picks the
 * variant: 1 is a recording, 2 a rehearsal, other values the live page with one row per channel
 * that was live. setupViews chooses title, visible parts and size; on the live page it creates the
 * rows, and layoutLive then sizes the dialog and lets each row fit its title again. Rows keep only
 * the channel's uuid and read its record from the store when they need it. The tip button of a
 * shopping row opens a second dialog, which loads a notice page into a browser widget.
 */
#include "TVCLiveEndDialog.h"

#include "ChannelCommonFunctions.h"
#include "ComplexHeaderIcon.h"
#include "tvc-frontend-api.h"
#include "TVCBrowserPanels.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCVarnoData.h"
#include "browser-panel.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "log-setup.h"
#include "pixmap-helpers.h"
#include "profile-output.h"
#include "link-opener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <util/config-file.h>

using namespace ChannelData;

namespace {

QString localeText(const char *key)
{
    return QCoreApplication::translate("TVCLiveEndDialog", key);
}

const char *kModule = "main/end";
const char *kShoppingLive = "Kelto Shopping LIVE";
const QString kBlanks = QStringLiteral("       ");

QVariantMap recordOf(const QString &uuid)
{
    return TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
}

// A record without a type counts as type 3, so an empty record is never taken for the shopping
// channel.
bool isShoppingLive(const QVariantMap &record)
{
    return record.value(channel_data::g_data_type, 3).toInt() == 1
           && record.value(channel_data::g_channelName).toString() == QLatin1String(kShoppingLive);
}

// The object name is what style sheet rules use to find the label.
QLabel *label(QWidget *parent, const char *name)
{
    auto *widget = new QLabel(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

int dpi(QWidget *widget, int value)
{
    return TVCDpiHelper::calculate(widget, value);
}

bool recordWhenStreaming()
{
    config_t *config = obs_frontend_get_global_config();
    // Without a global config the answer is false.
    return config && config_get_bool(config, "BasicWindow", "RecordWhenStreaming");
}

} // namespace

// ---- one row

TVCLiveEndItem::TVCLiveEndItem(const QString &uuid, QWidget *parent) : QFrame(parent), channelUuid(uuid)
{
    setObjectName(QStringLiteral("TVCLiveEndItem"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    contentWidget = new QWidget(this);
    contentWidget->setObjectName(QStringLiteral("contentwidget"));
    outer->addWidget(contentWidget);
    auto *row = new QHBoxLayout(contentWidget);
    row->setSpacing(5);
    channelIcon = new ComplexHeaderIcon(contentWidget);
    channelIcon->setObjectName(QStringLiteral("channelIcon"));
    channelIcon->setFixedSize(34, 34);
    row->addWidget(channelIcon);
    auto *nameWidget = new QWidget(contentWidget);
    nameWidget->setObjectName(QStringLiteral("nameWidget"));
    auto *nameLayout = new QHBoxLayout(nameWidget);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    channelLabel = label(nameWidget, "channelLabel");
    QLabel *dot = label(nameWidget, "dotLabel");
    liveTitleLabel = label(nameWidget, "liveTitleLabel");
    nameLayout->addWidget(channelLabel);
    nameLayout->addWidget(dot);
    nameLayout->addWidget(liveTitleLabel, 1);
    row->addWidget(nameWidget, 1);
    statusWidget = new QWidget(contentWidget);
    statusWidget->setObjectName(QStringLiteral("statusWidget"));
    auto *statusLayout = new QHBoxLayout(statusWidget);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // Three picture and text pairs are created up front, named statusImage1 to statusImage3 and
    // statusLabel1 to statusLabel3. setupStatistics later fills and shows as many as the platform
    // needs.
    for (int i = 0; i < 3; ++i) {
        statusImages[i] = label(statusWidget, QStringLiteral("statusImage%1").arg(i + 1).toLatin1().constData());
        statusImages[i]->setScaledContents(true);
        statusLabels[i] = label(statusWidget, QStringLiteral("statusLabel%1").arg(i + 1).toLatin1().constData());
        statusLayout->addWidget(statusImages[i]);
        statusLayout->addWidget(statusLabels[i]);
    }
    row->addWidget(statusWidget);
    tipWidget = new QWidget(contentWidget);
    tipWidget->setObjectName(QStringLiteral("tipWidget"));
    auto *tipLayout = new QHBoxLayout(tipWidget);
    tipLayout->setContentsMargins(0, 0, 0, 0);
    tipButton = new QPushButton(tipWidget);
    tipButton->setObjectName(QStringLiteral("pushButton_tip"));
    tipLayout->addWidget(tipButton);
    row->addWidget(tipWidget);

    // Set before setupIcons, because these two setters start no composition themselves; the pixmap
    // setters called there do.
    channelIcon->setPadding(0);
    channelIcon->setUseContentsRect(true);
    const QVariantMap record = recordOf(channelUuid);
    const QString name = record.value(channel_data::g_channelName, QStringLiteral("--")).toString();
    tipWidget->setVisible(isShoppingLive(record));
    channelLabel->setText(translatePlatformName(name));
    channelLabel->adjustSize();
    tipButton->setText(localeText("kshopping.end.item.button.text"));
    tipButton->setFixedWidth(170);
    // A first fit only, since the row has no final width yet. The dialog's layoutLive calls it
    // again once the rows are laid out.
    layoutRow();
    setupIcons();
    setupStatistics();
    // The row only passes the click on; the dialog opens the notice.
    connect(tipButton, &QPushButton::clicked, this, &TVCLiveEndItem::tipButtonClick);
}

// Puts commas between groups of three digits; text that is not a whole number becomes "0". Each
// pass splits the last three digits off the leading run: 1234567 becomes 1234,567 and then
// 1,234,567, after which the leading run is too short to match.
QString TVCLiveEndItem::formatNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    QString number = QString::number(ok ? value : 0);
    static const QRegularExpression group(QStringLiteral("^(-?\\d+)(\\d{3})"));
    while (group.match(number).hasMatch())
        number.replace(group, QStringLiteral("\\1,\\2"));
    return number;
}

// Sets the tip button's width and shortens the live title to the room that is left. It reads the
// current width of the content widget, so it has to run again after each change of size.
void TVCLiveEndItem::layoutRow()
{
    const QVariantMap record = recordOf(channelUuid);
    // Stays 0 for other channels, whose tip widget is hidden and takes no room.
    int tipWidth = 0;
    if (isShoppingLive(record)) {
        // Measured in the font the theme gives the button.
        tipButton->ensurePolished();
        const QFontMetrics metrics(tipButton->font());
        int width = metrics.horizontalAdvance(tipButton->text());
        const int limit = dpi(this, 200);
        // A text wider than the limit is measured again as wrapped text, whose widest line can be
        // narrower than the limit.
        if (width > limit) {
            width = qMin(limit, metrics.boundingRect(QRect(0, 0, limit, 10000), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                                                     tipButton->text()).width());
        }
        // The button's own margins in the theme's style, where they take more than the 20 px the
        // row gives them: otherwise the text is cut at both ends.
        const int margins = qMax(dpi(this, 20), tipButton->sizeHint().width() - metrics.horizontalAdvance(tipButton->text()));
        tipButton->setFixedWidth(width + margins);
        // The extra 20 is room kept beside the button and counts only against the title.
        tipWidth = width + margins + dpi(this, 20);
    }
    const QString title = record.value(channel_data::g_displayLine1, QStringLiteral("--")).toString();
    const int nameWidth = QFontMetrics(channelLabel->font()).horizontalAdvance(channelLabel->text());
    // Takes the icon, the gaps, the tip and the channel name off the content width. Unscaled, a
    // width of 660 with a name of 80 and no tip leaves 660 - 34 - 14 - 13 - 10 - 3 - 80 - 10 = 496
    // for the title.
    const int available = contentWidget->width() - dpi(this, 34) - dpi(this, 14) - dpi(this, 13) - tipWidth
                          - 2 * dpi(this, 5) - dpi(this, 3) - nameWidth - dpi(this, 10);
    // The lower bound of 0 covers a row that is still narrower than its fixed parts, as can happen
    // before the first layout. The title is taken from the record each time, so a wider row gets
    // back text that was cut earlier.
    liveTitleLabel->setText(getElidedText(liveTitleLabel, title, qMax(0, available)));
}

void TVCLiveEndItem::setupIcons()
{
    QString avatar;
    QString badge;
    getChannelIconPaths(channelUuid, avatar, badge, QStringLiteral("stremsetting-"), QString());
    const QVariantMap record = recordOf(channelUuid);
    channelIcon->setPlatformPixmap(badge, QSize(18, 18), true);
    // Only type 1 channels get a round avatar; other types keep the shape of their picture. The
    // badge is round in both cases.
    channelIcon->setMainPixmap(avatar, QSize(34, 34), record.value(channel_data::g_data_type, 3).toInt() == 1);
}

// Fills the status pairs with the figures that the channel's platform offers. The list is cleared
// and the area hidden first, so a channel that returns early shows no figures.
void TVCLiveEndItem::setupStatistics()
{
    m_figures.clear();
    statusWidget->hide();
    const QVariantMap record = recordOf(channelUuid);
    const QString name = record.value(channel_data::g_channelName).toString();
    static const QStringList kWithFigures{"YouTube", "ZORBI", "KELTO TV", "afreecaTV", "Facebook", kShoppingLive};
    // Both conditions count: the channel must be of type 1 and its name must be in the list. The
    // names are compared exactly, including their case.
    if (record.value(channel_data::g_data_type, 3).toInt() != 1 || !kWithFigures.contains(name))
        return;
    statusWidget->show();
    const auto text = [&record](const char *key) { return record.value(QString::fromLatin1(key)).toString(); };
    // A picture named in the record wins; the built-in one is used when the entry is missing or
    // empty.
    const auto picture = [&record](const char *key, const char *fallback) {
        const QString value = record.value(QString::fromLatin1(key)).toString();
        return value.isEmpty() ? QString::fromLatin1(fallback) : value;
    };
    const QString view = picture("viewers_pix", ":/images/ic-liveend-view.svg");
    const QString like = picture("likes_pix", ":/images/ic-liveend-like.svg");
    const QString comment = picture("comments_pix", ":/images/reply-icon.svg");
    // Reads the same record key as comment and differs only in the built-in picture it falls back
    // to.
    const QString facebookChat = picture("comments_pix", ":/images/ic-liveend-chat-fb.svg");
    using Slot = QPair<QString, QString>;
    QList<Slot> figures;
    if (name == QLatin1String("YouTube") || name == QLatin1String(kShoppingLive)) {
        figures = {{view, text("views")}, {like, text("likes")}};
    } else if (name == QLatin1String("ZORBI")) {
        // A membership broadcast shows no views.
        if (TVCPlatformApi::isZorbiFanshipLive())
            figures = {{comment, text("comments")}, {like, text("likes")}};
        else
            figures = {{view, text("views")}, {comment, text("comments")}, {like, text("likes")}};
    } else if (name == QLatin1String("KELTO TV")) {
        figures = {{view, text("views")}};
    } else if (name == QLatin1String("afreecaTV")) {
        // This platform's count is stored under a key of its own, not under views.
        figures = {{view, text("total_viewers")}};
    } else if (name == QLatin1String("Facebook")) {
        // The blank first entry leaves the first pair hidden, so likes land in the second pair and
        // comments in the third.
        figures = {{QString(), QString()}, {like, text("likes")}, {facebookChat, text("comments")}};
    }
    const QSize size(dpi(this, 15), dpi(this, 15));
    for (int i = 0; i < 3; ++i) {
        // A pair is shown only if the platform has an entry at that position and the entry has a
        // picture. YouTube with two entries hides the third pair; Facebook hides the first.
        const bool shown = i < figures.size() && !figures[i].first.isEmpty();
        statusImages[i]->setVisible(shown);
        statusLabels[i]->setVisible(shown);
        if (!shown)
            continue;
        statusImages[i]->setFixedSize(size);
        statusImages[i]->setPixmap(tvc_shared_paint_svg(figures[i].first, size));
        statusLabels[i]->setText(formatNumber(figures[i].second));
        // Records what is on screen: only the visible pairs, with the number already formatted.
        m_figures.append({figures[i].first, statusLabels[i]->text()});
    }
}

// ---- the dialog

TVCLiveEndDialog::TVCLiveEndDialog(int type, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), endType(type)
{
    setObjectName(QStringLiteral("TVCLiveEndDialog"));
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(41)});
    setWindowTitle(QString());
    setIsMoveInContent(true);
    setHasMinButton(false);
    setHasCloseButton(true);
    setHasHLine(false);
    setResizeEnabled(false);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    TVC_INFO(kModule, "%s", "TVCEnd Dialog Show");

    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(content());
    top->setObjectName(QStringLiteral("topWidget"));
    auto *topLayout = new QVBoxLayout(top);
    titleLabel = label(top, "titleLabel");
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    topLayout->addWidget(titleLabel);
    topLayout->addStretch(1);
    layout->addWidget(top);
    channelScroll = new QScrollArea(content());
    channelScroll->setObjectName(QStringLiteral("channelScroll"));
    channelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the rows' container follow the width of the scroll area, which gives each row its
    // width.
    channelScroll->setWidgetResizable(true);
    auto *rowsContent = new QWidget(channelScroll);
    rowsContent->setObjectName(QStringLiteral("scrollAreaWidgetContentsChannel"));
    rowsLayout = new QVBoxLayout(rowsContent);
    rowsLayout->setSpacing(5);
    rowsLayout->setContentsMargins(0, 0, 11, 0);
    rowsLayout->setAlignment(Qt::AlignTop);
    channelScroll->setWidget(rowsContent);
    layout->addWidget(channelScroll);
    rehearsalWidget = new QWidget(content());
    rehearsalWidget->setObjectName(QStringLiteral("Rehearsalwidget"));
    auto *rehearsalLayout = new QVBoxLayout(rehearsalWidget);
    QLabel *rehearsalLabel = label(rehearsalWidget, "rehearsalLabel");
    rehearsalLabel->setAlignment(Qt::AlignCenter);
    rehearsalLabel->setWordWrap(true);
    rehearsalLabel->setText(localeText("keltoshopping.liveinfo.rehearsal.endpage.content"));
    rehearsalLayout->addWidget(rehearsalLabel);
    layout->addWidget(rehearsalWidget);
    auto *bottom = new QWidget(content());
    bottom->setObjectName(QStringLiteral("bottomViewWidget"));
    auto *bottomLayout = new QVBoxLayout(bottom);
    placeholderLabel = label(bottom, "placehoderLabel");
    bottomLayout->addWidget(placeholderLabel);
    saveWidget = new QWidget(bottom);
    saveWidget->setObjectName(QStringLiteral("saveWidget"));
    auto *saveLayout = new QHBoxLayout(saveWidget);
    QLabel *saveIn = label(saveWidget, "saveInLabel");
    saveIn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    saveIn->setText(localeText("Live.End.Saved.in"));
    saveButton = new QPushButton(saveWidget);
    saveButton->setObjectName(QStringLiteral("savePushButton"));
    saveLayout->addWidget(saveIn);
    saveLayout->addWidget(saveButton);
    saveLayout->addStretch(1);
    bottomLayout->addWidget(saveWidget);
    auto *line = new QWidget(bottom);
    line->setObjectName(QStringLiteral("lineView"));
    bottomLayout->addWidget(line);
    okButton = new QPushButton(bottom);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setProperty("UseFor", QStringLiteral("Ok"));
    bottomLayout->addWidget(okButton, 0, Qt::AlignHCenter);
    layout->addWidget(bottom);

    // Runs after the widgets are created, since it sets texts, visibility and sizes on them.
    setupViews(dpiHelper);
    titleLabel->adjustSize();
    connect(okButton, &QPushButton::clicked, this, &TVCLiveEndDialog::okButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &TVCLiveEndDialog::openFileSavePath);
}

TVCLiveEndDialog::~TVCLiveEndDialog()
{
    TVC_INFO(kModule, "%s", "TVCEnd Dialog is uniniting");
}

QString TVCLiveEndDialog::recordingFolder()
{
    // The folder the recording went to: an advanced FFmpeg-type recording writes to its own path.
    return ProfileOutput::RecordingFolder(obs_frontend_get_profile_config());
}

// Turns the dialog type into title, visible parts and size. The recording and rehearsal pages are
// finished at the early return; only the live page goes on to create rows.
void TVCLiveEndDialog::setupViews(TVCDpiHelper dpiHelper)
{
    const bool recordWhenLive = recordWhenStreaming();
    // The folder line appears after a plain recording, or when the setting records along with each
    // stream.
    saveWidget->setVisible(recordWhenLive || endType == 1);
    QSizePolicy policy = rehearsalWidget->sizePolicy();
    // A hidden rehearsal text must give up its space, or the other pages would show a gap there.
    policy.setRetainSizeWhenHidden(false);
    rehearsalWidget->setSizePolicy(policy);
    rehearsalWidget->setVisible(endType == 2);
    // How much of the path fits depends on the font's pixel width, so the text is cut anew when
    // the dpi changes. The tooltip keeps the full path.
    dpiHelper.notifyDpiChanged(this, [this]() {
        const QString folder = recordingFolder();
        QString text = QFontMetrics(saveButton->font()).elidedText(folder + kBlanks, Qt::ElideRight, dpi(this, 550));
        // A path too long for the button loses its trailing blanks to the ellipsis, so they are
        // added back; the text ends with them in both cases.
        if (!text.endsWith(kBlanks))
            text += kBlanks;
        saveButton->setText(text);
        saveButton->setToolTip(folder);
    });
    const char *title = endType == 1 ? "broadcast.end.record" : endType == 2 ? "broadcast.endpage.rehearsal.title" : "broadcast.end.live";
    titleLabel->setText(localeText(title));
    okButton->setText(localeText("OK"));
    if (endType == 1 || endType == 2) {
        channelScroll->hide();
        placeholderLabel->setFixedHeight(0);
        // A rehearsal page with the folder line is 261 high, without it 235; the recording page
        // has one height.
        const int height = endType == 1 ? 240 : (recordWhenLive ? 261 : 235);
        setFixedSize(dpi(this, 720), dpi(this, height));
        return;
    }
    for (const QString &uuid : TVCPlatformApi::instance()->liveChannelUuids) {
        auto *row = new TVCLiveEndItem(uuid, channelScroll->widget());
        rowsLayout->addWidget(row);
        rows.append(row);
        // The row's signal is forwarded to the dialog, so the notice gets the dialog as its parent
        // and not the row.
        connect(row, &TVCLiveEndItem::tipButtonClick, this, &TVCLiveEndDialog::openTipView);
    }
    // From four rows on the list scrolls. This has to agree with layoutLive, which stops growing
    // the dialog after three rows.
    const bool scrolls = rows.size() >= 4;
    channelScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    channelScroll->verticalScrollBar()->setEnabled(scrolls);
    // Called once for the first size and again on a dpi change, since the heights and the cut
    // titles depend on the factor.
    layoutLive();
    dpiHelper.notifyDpiChanged(this, [this]() { layoutLive(); });
    dpiHelper.notifyScreenAvailableGeometryChanged(this, [this](const QRect &) { moveToCenter(); });
}

// Sizes the list and the dialog by the number of rows, then refits the rows. One row takes 70 plus
// 5 spacing: two rows give a list of 145 and a dialog of 240 + 150 = 390, three rows 220 and 465.
// With four or more the list stays at 225 and the dialog at 465.
void TVCLiveEndDialog::layoutLive()
{
    const int n = rows.size();
    int height = 240;
    if (n == 0) {
        channelScroll->hide();
        placeholderLabel->setFixedHeight(0);
    } else if (n <= 3) {
        channelScroll->setFixedHeight(dpi(this, 75 * n - 5));
        // Makes up for the spacing missing after the last row, so the list and this label together
        // take 75 per row.
        placeholderLabel->setFixedHeight(dpi(this, 5));
        height += 75 * n;
    } else {
        channelScroll->setFixedHeight(dpi(this, 225));
        placeholderLabel->setFixedHeight(0);
        height += 225;
    }
    setFixedSize(dpi(this, 720), dpi(this, height));
    // Lets the pending layout work run, so that the rows have their new widths. Without it
    // layoutRow would cut the titles for the old width.
    QApplication::processEvents();
    for (TVCLiveEndItem *row : rows)
        row->layoutRow();
}

void TVCLiveEndDialog::okButtonClicked()
{
    TVC_UI_STEP(kModule, "TVCEnd Dialog OK Button Click", "Click");
    close();
}

void TVCLiveEndDialog::openFileSavePath()
{
    TVC_UI_STEP(kModule, "TVCEnd Dialog openFileSavePath Click", "Click");
    // The folder is looked up again at the click instead of being read from the button, whose text
    // may be shortened.
    tvc_open_local_folder(recordingFolder(), kModule);
}

void TVCLiveEndDialog::openTipView()
{
    TVCEndTipView view(this);
    // exec returns only when the notice is closed, so the view can live on the stack.
    view.exec();
}

// ---- the notice dialog

TVCEndTipView::TVCEndTipView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCEndTipView"));
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(120)});
    setResizeEnabled(false);
    TVC_INFO(kModule, "%s", "TVCEndTipView Show");
    setWindowTitle(localeText("TransitionInProgress.Title"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    dpiHelper.setFixedSize(this, QSize(400, 300));
    auto *layout = new QVBoxLayout(content());
    layout->setSpacing(0);
    layout->setContentsMargins(24, 0, 24, 19);
    QLabel *title = label(content(), "topTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setText(localeText("kshopping.end.alert.title"));
    layout->addWidget(title);
    // Stays empty at first; onTimeOut puts the browser into its layout.
    contentWidget = new QWidget(content());
    contentWidget->setObjectName(QStringLiteral("widget_content"));
    auto *contentLayout = new QHBoxLayout(contentWidget);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentWidget, 1);
    auto *okWidget = new QWidget(content());
    okWidget->setObjectName(QStringLiteral("widget_ok"));
    auto *okLayout = new QHBoxLayout(okWidget);
    auto *ok = new QPushButton(localeText("OK"), okWidget);
    ok->setObjectName(QStringLiteral("pushButton_ok"));
    ok->setProperty("useFor", QStringLiteral("Ok"));
    okLayout->addWidget(ok, 0, Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(okWidget);
    connect(ok, &QPushButton::clicked, this, [this]() {
        TVC_UI_STEP(kModule, "TVCEndTipView ok button clicked", "Click");
        accept();
    });
    // Creating the browser can block, so it is put off until the dialog's event loop is running
    // and the window can appear first.
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TVCEndTipView::onTimeOut);
    timer->start(100);
}

TVCEndTipView::~TVCEndTipView()
{
    TVC_INFO(kModule, "%s", "TVCEndTipView destroing");
    timer->stop();
}

void TVCEndTipView::onTimeOut()
{
    // The timer repeats by default; stopping it first makes this a single attempt.
    timer->stop();
    const QString url = TVCVarnoData::instance()->getShoppingExtractionNoticeUrl();
    if (url.isEmpty())
        TVC_INFO(kModule, "%s", "TVCEndTipView url is empty");
    InitBrowserPanelBlocking();
    // Without the browser module the content area stays blank and the dialog can still be closed
    // with OK. An existing browser is kept, so there is at most one.
    if (!cef || browser)
        return;
    // Created without a parent; adding it to the layout below makes contentWidget its parent,
    // which then deletes it together with the dialog.
    browser = cef->createWidget(nullptr, url.toStdString(), std::string(), GetPanelCookieManager(QString()), {}, false,
                                Qt::white, std::string(), false);
    // The browser may not be created, and then nothing is added.
    if (browser)
        contentWidget->layout()->addWidget(browser);
}
