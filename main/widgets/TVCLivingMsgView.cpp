/*
 * Keeps a history of messages in a dialog, newest on top, each with an icon, a text and its age.
 * AddMsgItem creates an item and records it both in the layout and in the items list; a one-second
 * timer then refreshes the ages and picks the page to show, empty notice or history. Links in a
 * message are turned into markup by GetLinkText and opened through tvc_open_msg_link. Closing the
 * dialog only hides it, so items last until ClearMsgItems or the destruction of the view.
 */
#include "TVCLivingMsgView.h"

#include "frontkit.h"
#include "TVCApplication.h"
#include "link-opener.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

void tvc_open_msg_link(const QString &link)
{
    // Strict parsing does not repair a malformed address but yields an invalid QUrl, which is what
    // the opener then receives.
    tvc_open_web_link(QUrl(link, QUrl::StrictMode), "main/widgets");
}

struct TVCLivingMsgItem::Form {
    QLabel *labelIcon = nullptr;
    QLabel *labelMsg = nullptr;
    QLabel *labelTime = nullptr;
};

// The message label is left blank here although the text is stored: the creator must call SetMsg,
// as AddMsgItem does.
TVCLivingMsgItem::TVCLivingMsgItem(const QString &text_, qint64 time_, int type_, QWidget *parent)
    : QWidget(parent), ui(new Form), text(text_), time(time_), type(type_)
{
    setObjectName(QStringLiteral("TVCLivingMsgItem"));
    resize(260, 79);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    ui->labelIcon = new QLabel(this);
    ui->labelIcon->setObjectName(QStringLiteral("label_icon"));
    layout->addWidget(ui->labelIcon, 0, Qt::AlignRight | Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(10);
    ui->labelMsg = new QLabel(this);
    ui->labelMsg->setObjectName(QStringLiteral("label_msg"));
    ui->labelMsg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui->labelMsg->setWordWrap(true);
    // Message texts come from outside: links open only through the web-scheme check.
    ui->labelMsg->setTextFormat(Qt::RichText);
    ui->labelMsg->setOpenExternalLinks(false);
    // Links react to the mouse, but the text cannot be selected.
    ui->labelMsg->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(ui->labelMsg, &QLabel::linkActivated, this, &tvc_open_msg_link);
    ui->labelMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui->labelTime = new QLabel(this);
    ui->labelTime->setObjectName(QStringLiteral("label_time"));
    ui->labelTime->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->labelTime->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(ui->labelMsg);
    column->addWidget(ui->labelTime);
    layout->addLayout(column, 1);

    tvc_flush_style(ui->labelMsg);
    ui->labelTime->setText(TVCApplication::LocaleText("chat.note.time.justnow"));
    // Set before the restyle, since a style sheet selector on a dynamic property takes effect only
    // when the style is applied again.
    ui->labelIcon->setProperty("type", type);
    tvc_flush_style(ui->labelIcon);
    adjustSize();
}

TVCLivingMsgItem::~TVCLivingMsgItem()
{
    // Frees only the struct of pointers; the labels are children of the item and Qt deletes them.
    delete ui;
}

QLabel *TVCLivingMsgItem::msgLabel() const
{
    return ui->labelMsg;
}

QLabel *TVCLivingMsgItem::timeLabel() const
{
    return ui->labelTime;
}

void TVCLivingMsgItem::SetMsg(const QString &value)
{
    text = value;
    ui->labelMsg->setText(value);
    ui->labelMsg->adjustSize();
    ui->labelMsg->setWordWrap(true);
    ui->labelMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TVCLivingMsgItem::UpdateTime(qint64 currentTime)
{
    // Times are in milliseconds and the division drops the remainder: 59999 gives 0 and 60000
    // gives 1. Further on, 119 minutes still reads as one hour, and 150 minutes gives 150 / 60 = 2
    // hours.
    const qint64 minutes = (currentTime - time) / 60000;
    QString shown;
    // Division rounds toward zero, so a clock 30 seconds behind also gives 0 minutes. Without this
    // case it would read as "just now"; 90 seconds behind gives -1 and falls to the next case.
    if (currentTime < time && minutes == 0)
        shown.clear(); // the clock went back by less than a minute
    else if (minutes < 0)
        shown.clear();
    else if (minutes == 0)
        shown = TVCApplication::LocaleText("chat.note.time.justnow");
    else if (minutes == 1)
        shown = TVCApplication::LocaleText("chat.note.time.1minute");
    else if (minutes < 60)
        shown = QStringLiteral("%1%2").arg(minutes).arg(TVCApplication::LocaleText("chat.note.time.minutesago"));
    else if (minutes < 120)
        shown = TVCApplication::LocaleText("chat.note.time.1hour");
    else
        shown = QStringLiteral("%1%2").arg(minutes / 60).arg(TVCApplication::LocaleText("chat.note.time.hoursago"));
    ui->labelTime->setText(shown);
}

struct TVCLivingMsgView::Form {
    QStackedWidget *stackedWidget = nullptr;
    QLabel *labelNoMsgIcon = nullptr;
    QLabel *labelNoMsgInfo = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *contents = nullptr;
    QVBoxLayout *mainLayout = nullptr;
};

TVCLivingMsgView::TVCLivingMsgView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form)
{
    // The theme's sheet 43 by its name: in the enumeration 43 is a live-info dialog's key. The
    // dialog's own sheet styles every label, so the history's rules come after it.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCLivingMsgView")});
    dpiHelper.setMinimumSize(this, QSize(300, 400));

    QWidget *body = content();
    body->resize(300, 400);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(4, 0, 0, 4);

    ui->stackedWidget = new QStackedWidget(body);
    ui->stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    bodyLayout->addWidget(ui->stackedWidget);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setSpacing(20);
    pageLayout->addStretch(1);
    ui->labelNoMsgIcon = new QLabel(page);
    ui->labelNoMsgIcon->setObjectName(QStringLiteral("labelNoMsgIcon"));
    pageLayout->addWidget(ui->labelNoMsgIcon, 0, Qt::AlignHCenter);
    ui->labelNoMsgInfo = new QLabel(TVCApplication::LocaleText("Live.toast.no.message"), page);
    ui->labelNoMsgInfo->setObjectName(QStringLiteral("label_NoMsgInfo"));
    ui->labelNoMsgInfo->setAlignment(Qt::AlignCenter);
    pageLayout->addWidget(ui->labelNoMsgInfo, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    ui->stackedWidget->addWidget(page);

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    auto *page2Layout = new QVBoxLayout(page2);
    page2Layout->setContentsMargins(0, 0, 0, 0);
    ui->scrollArea = new QScrollArea(page2);
    ui->scrollArea->setObjectName(QStringLiteral("scrollArea"));
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->scrollArea->setWidgetResizable(true);
    ui->scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->contents = new QWidget;
    ui->contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    ui->mainLayout = new QVBoxLayout(ui->contents);
    ui->mainLayout->setObjectName(QStringLiteral("livingMsgMainLayout"));
    ui->mainLayout->setSpacing(20);
    ui->mainLayout->setContentsMargins(15, 20, 19, 15);
    // The stretch stays last because items are inserted at index 0; it takes the spare height and
    // keeps a short history at the top.
    ui->mainLayout->addStretch(1);
    ui->scrollArea->setWidget(ui->contents);
    page2Layout->addWidget(ui->scrollArea);
    ui->stackedWidget->addWidget(page2);

    setHasMaxResButton(true);
    setCaptionButtonMargin(9);
    // Index 0 is the empty notice and index 1 the history, in the order the pages were added;
    // ClearMsgItems and refreshTick rely on it.
    ui->stackedWidget->setCurrentIndex(0);
    ui->mainLayout->setAlignment(Qt::AlignTop);

    setWindowTitle(TVCApplication::LocaleText("Alert.Title"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(300, 400);

    connect(&refreshTimer, &QTimer::timeout, this, &TVCLivingMsgView::refreshTick);
    // Runs whether or not the view is visible, so the ages are current when it is shown again.
    refreshTimer.start(1000);
}

TVCLivingMsgView::~TVCLivingMsgView()
{
    auto *app = TVCApplication::Get();
    // In the max state nothing is written, so the geometry stored earlier survives. saveGeometry
    // returns binary data, which base64 makes fit for a config string.
    if (!getMaxState() && app && app->GlobalConfig())
        config_set_string(app->GlobalConfig(), "LivingMsgView", "geometry",
                          saveGeometry().toBase64().constData());
    refreshTimer.stop();
    delete ui;
}

QStackedWidget *TVCLivingMsgView::stackedWidget() const
{
    return ui->stackedWidget;
}

void TVCLivingMsgView::AddMsgItem(const QString &text, qint64 time, int type)
{
    // Created without a parent; inserting it into the layout makes the scroll area's contents its
    // parent.
    auto *item = new TVCLivingMsgItem(text, time, type);
    item->SetMsg(text);
    items.append(item);
    // The layout puts the newest first while the list has it last, so an index in one is not an
    // index in the other. The page does not switch here: after an empty history, the first message
    // appears at the next tick, up to about a second later.
    ui->mainLayout->insertWidget(0, item);
}

void TVCLivingMsgView::ClearMsgItems()
{
    for (QWidget *item : items) {
        item->setParent(nullptr);
        delete item;
    }
    // Must follow the deletions before control returns to the event loop, because refreshTick
    // calls into each entry.
    items.clear();
    ui->stackedWidget->setCurrentIndex(0);
    update();
}

QString TVCLivingMsgView::GetLinkText(const QString &text, const QString &url, const QString &shownText)
{
    // Text and address are escaped alike so that the search below still matches: an address
    // containing a&b appears as a&amp;b in both.
    QString result = text.toHtmlEscaped();
    const QString escapedUrl = url.toHtmlEscaped();
    // An address that fails the web check stays in the message as plain text.
    if (!escapedUrl.isEmpty() && tvc_is_web_link(QUrl(url, QUrl::TolerantMode))) {
        // Both values go into a single arg call, so a %2 inside the address, as in %20, is not
        // taken for a placeholder.
        const QString link = QStringLiteral("<a href=\"%1\"><span style=\"color:#effc35;\">%2</span></a>")
                                 .arg(escapedUrl, shownText.toHtmlEscaped());
        // Replaces every occurrence regardless of case, and shows shownText in place of the
        // address.
        result.replace(escapedUrl, link, Qt::CaseInsensitive);
    }
    // Comes after the escaping, which would otherwise turn the inserted tags into visible text.
    result.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return result;
}

void TVCLivingMsgView::setViewVisible(bool visible)
{
    setVisible(visible);
    auto *app = TVCApplication::Get();
    // The view is shown first and then enlarged if the stored flag asks for it; without an
    // application or a config it keeps its normal size.
    if (visible && app && app->GlobalConfig() &&
        config_get_bool(app->GlobalConfig(), "LivingMsgView", "MaximizedState"))
        TVCToplevelView<QDialog>::showMaximized();
}

void TVCLivingMsgView::refreshTick()
{
    ui->stackedWidget->setCurrentIndex(items.isEmpty() ? 0 : 1);
    // One timestamp serves the whole pass, so items with the same time show the same age.
    lastRefreshTime = QDateTime::currentMSecsSinceEpoch();
    // The cast holds as long as the list contains only TVCLivingMsgItem objects, which is what
    // AddMsgItem puts there.
    for (QWidget *item : items)
        static_cast<TVCLivingMsgItem *>(item)->UpdateTime(lastRefreshTime);
}

void TVCLivingMsgView::closeEvent(QCloseEvent *event)
{
    // Closing only hides: the items and their refresh stay.
    hide();
    // Ignoring the event stops Qt from carrying out the close. Listeners still learn of it,
    // because hiding a visible view runs hideEvent, which emits hideSignal.
    event->ignore();
}

void TVCLivingMsgView::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
}

void TVCLivingMsgView::hideEvent(QHideEvent *event)
{
    emit hideSignal();
    TVCDialogView::hideEvent(event);
}
