/*
 * Builds a phone-connection help dialog with two exclusive top buttons that switch a stacked
 * widget between a Wi-Fi guide and a USB page, above two store buttons. In the Wi-Fi guide, the
 * indicator buttons and the arrows change one page number, and updatePage() redraws the picture,
 * the text and the arrow states from it. A tip panel floats over that guide outside its layout, so
 * its size and place are worked out again when it opens and when the guide is resized or shown.
 * Button ids double as page indexes throughout, so buttons and pages have to be added in the same
 * order.
 */
#include "TVCUSBWiFiHelpView.h"

#include "account-helpers.h"
#include "TVCDpiHelper.h"
#include "TVCThemeManager.h"
#include "frontkit.h"
#include "frontkit-channels.h"
#include "tracelog.h"
#include "link-opener.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char *kModule = "main/wifihelper";
// Used when the description given to the constructor has a width or height of zero or less.
const QSize kDefaultSize(300, 817);
// Indexed directly by the Wi-Fi page number, 0 to 3. A new page needs an entry here, an indicator
// button, and new limits in buttonGroupSlot, on_rightPageBtn_clicked and updatePage.
const char *kPageTips[] = {"wifihelper.wifi.home.tip", "wifihelper.wifi.first.tip", "wifihelper.wifi.second.tip",
                           "wifihelper.wifi.third.tip"};

// The phone app's pages in the two stores; [Services] settings of these names replace them.
const char kGooglePlayKey[] = "MOBILE_APP_GOOGLE_PLAY_URL";
const char kGooglePlayDefault[] = "https://play.google.com/store/apps/details?id=com.talvo.talvocast.cam";
const char kAppStoreKey[] = "MOBILE_APP_APP_STORE_URL";
const char kAppStoreDefault[] = "https://apps.apple.com/search?term=TalvoCast%20Cam";

// Only a web address goes to the desktop's handler: a setting cannot make it start something else.
void openStorePage(const char *key, const char *fallback)
{
    // Trimming comes before the empty test, so a setting made only of spaces also falls back to
    // the built-in address.
    QString address = tvc_get_service_setting(QString::fromLatin1(key)).trimmed();
    if (address.isEmpty())
        address = QString::fromLatin1(fallback);
    if (!tvc_open_web_link(address, kModule))
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "the store page of %s was not opened", key);
}

} // namespace

TVCWiFiUSBTipView::TVCWiFiUSBTipView(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCWiFiUSBTipView"));
    // fitHeight adds 120 to the description's height: the margins, the two labels above it and
    // their spacing stay within that.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *contentFrame = new QFrame(this);
    contentFrame->setObjectName(QStringLiteral("ContentFrame"));
    auto *contentLayout = new QVBoxLayout(contentFrame);
    // No right margin here: the button frame beside this one brings its own margins and keeps the
    // text off the edge.
    contentLayout->setContentsMargins(15, 15, 0, 15);
    contentLayout->setSpacing(8);
    auto *tip = new QLabel(tr("wifihelper.wifi.connection.tip"), contentFrame);
    tip->setObjectName(QStringLiteral("tipLabel"));
    tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *title = new QLabel(tr("wifihelper.wifi.tip.title"), contentFrame);
    title->setObjectName(QStringLiteral("titleLabel"));
    m_content = new QLabel(tr("wifihelper.wifi.tip.description"), contentFrame);
    m_content->setObjectName(QStringLiteral("contentLabel"));
    // The description carries markup, which is why fitHeight() strips the tags before it measures
    // the text.
    m_content->setTextFormat(Qt::RichText);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    contentLayout->addWidget(tip);
    contentLayout->addWidget(title);
    contentLayout->addWidget(m_content, 1);
    auto *buttonFrame = new QFrame(this);
    buttonFrame->setObjectName(QStringLiteral("ButtonFrame"));
    auto *buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->setContentsMargins(4, 10, 10, 10);
    auto *close = new QPushButton(buttonFrame);
    close->setObjectName(QStringLiteral("closeBtn"));
    close->setCursor(Qt::PointingHandCursor);
    buttonLayout->addWidget(close);
    buttonLayout->addStretch(1);
    layout->addWidget(contentFrame, 1);
    layout->addWidget(buttonFrame);
    // Connected by hand although the slot follows Qt's on_name_signal pattern. Adding a
    // connectSlotsByName() call would connect it a second time, and closed() would then be emitted
    // twice per click.
    connect(close, &QPushButton::clicked, this, &TVCWiFiUSBTipView::on_closeBtn_clicked);
}

// Measures the plain text wrapped to the label's current width and changes only the view's height.
// The caller has to set the width first, as updateTipViewGeometry() does.
void TVCWiFiUSBTipView::fitHeight()
{
    // The label's width and font are those of the laid-out, styled view.
    ensurePolished();
    // A resize made just before may not have reached the label yet. Activating the layout applies
    // it now, so that m_content->width() below belongs to the new size.
    if (QLayout *own = layout())
        own->activate();
    // Left in, the tags would be measured as visible characters and make the view too tall.
    QString text = m_content->text();
    text.remove(QRegularExpression(QStringLiteral("<[^<]+>")));
    const QFontMetrics metrics(m_content->font());
    // The 100000 is only a ceiling high enough not to limit the wrapped text, and the width is
    // kept at 1 or more for a label not yet laid out. A text measuring 80 high gives a view of 80
    // + 120 = 200 where the scale is 1.
    const QRect rect = metrics.boundingRect(QRect(0, 0, qMax(1, m_content->width()), 100000),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    resize(width(), rect.height() + TVCDpiHelper::calculate(this, 120));
}

void TVCWiFiUSBTipView::on_closeBtn_clicked()
{
    // Hidden before the signal goes out, so whoever handles closed() already finds the panel gone.
    // The Wi-Fi guide answers by showing its tips button.
    hide();
    emit closed();
}

// Builds the guide and ends on page 0. updatePage() reads the arrows and both labels, so it can
// run only after all of them exist.
TVCWiFiStackView::TVCWiFiStackView(QWidget *parent) : QFrame(parent)
{
    // The page's texts do not wrap: the column keeps the view's whole width.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 15, 0, 0);
    layout->setSpacing(10);
    auto *indicators = new QHBoxLayout;
    indicators->setSpacing(12);
    m_group = new QButtonGroup(this);
    const char *names[] = {"indicatorHome", "indicatorOne", "indicatorTwo", "indicatorThree"};
    indicators->addStretch(1);
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setCheckable(true);
        button->setChecked(i == 0);
        // The id is the page number. The group is exclusive by default, so checking one indicator
        // clears the previous one.
        m_group->addButton(button, i);
        indicators->addWidget(button);
    }
    indicators->addStretch(1);
    auto *center = new QFrame(this);
    center->setObjectName(QStringLiteral("centerFrame"));
    auto *centerLayout = new QHBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->setSpacing(4);
    m_left = new QPushButton(center);
    m_left->setObjectName(QStringLiteral("leftPageBtn"));
    m_pageLabel = new QLabel(center);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    m_pageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_right = new QPushButton(center);
    m_right->setObjectName(QStringLiteral("rightPageBtn"));
    centerLayout->addWidget(m_left);
    centerLayout->addWidget(m_pageLabel, 1);
    centerLayout->addWidget(m_right);
    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    m_tipLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lines break only where the translated text has a newline, which updatePage() turns into a
    // break tag.
    m_tipLabel->setWordWrap(false);
    m_tipsBtn = new QPushButton(tr("wifihelper.wifi.connection.tip"), this);
    m_tipsBtn->setObjectName(QStringLiteral("tipsBtn"));
    m_tipsBtn->setIcon(QIcon(QStringLiteral(":/images/btn-mastervolume-nomal.svg")));
    m_tipsBtn->setIconSize(QSize(11, 6));
    // An icon size set in code does not follow a change of screen scale, so it is computed again
    // from the unscaled 11 by 6 each time.
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) {
        m_tipsBtn->setIconSize(TVCDpiHelper::calculate(dpi, QSize(11, 6)));
    });
    layout->addLayout(indicators);
    layout->addWidget(center, 1);
    layout->addWidget(m_tipLabel);
    layout->addWidget(m_tipsBtn);

    // idClicked comes from clicks and not from setChecked(). The arrow slots can therefore check
    // an indicator without ending up in buttonGroupSlot(), and have to call updatePage()
    // themselves.
    connect(m_group, &QButtonGroup::idClicked, this, &TVCWiFiStackView::buttonGroupSlot);
    connect(m_left, &QPushButton::clicked, this, &TVCWiFiStackView::on_leftPageBtn_clicked);
    connect(m_right, &QPushButton::clicked, this, &TVCWiFiStackView::on_rightPageBtn_clicked);
    connect(m_tipsBtn, &QPushButton::clicked, this, &TVCWiFiStackView::on_tipsBtn_clicked);
    // Deliberately not added to the layout: it overlaps the other widgets, and
    // updateTipViewGeometry() places it by hand.
    m_tip = new TVCWiFiUSBTipView(this);
    // An explicit hide keeps the panel closed when the guide itself is shown; otherwise Qt would
    // show it along with its parent.
    m_tip->hide();
    connect(m_tip, &TVCWiFiUSBTipView::closed, m_tipsBtn, &QPushButton::show);
    updatePage();
    // Queued, so the panel is measured and moved after the resize or show event has been fully
    // handled, not from inside the event filter.
    connect(this, &TVCWiFiStackView::sigUpdateTipView, this, &TVCWiFiStackView::updateTipViewGeometry,
            Qt::QueuedConnection);
    installEventFilter(this);
}

// Brings everything visible in line with m_page. Whatever changes m_page calls this afterwards,
// and m_page has to be within 0 to 3 because it indexes kPageTips.
void TVCWiFiStackView::updatePage()
{
    m_left->setEnabled(m_page != 0);
    m_right->setEnabled(m_page != 3);
    m_pageLabel->setProperty("wifi_Image", m_page);
    // Qt does not evaluate style sheet selectors again when a dynamic property changes, so the
    // label needs this to take up the new wifi_Image value.
    tvc_refresh_style(m_pageLabel);
    m_pageLabel->update();
    QString text = tr(kPageTips[m_page]);
    // Inside the paragraph tag a plain newline would count as a space. The paragraph itself is
    // needed for the fixed line height.
    text.replace(QLatin1String("\n"), QLatin1String("<br>"));
    m_tipLabel->setText(QStringLiteral("<p style=\"line-height:22px;\">%1</p>").arg(text));
}

void TVCWiFiStackView::buttonGroupSlot(int id)
{
    // This is a public slot, so the id is checked before it can become an index into kPageTips.
    if (id < 0 || id > 3)
        return;
    m_page = id;
    updatePage();
}

void TVCWiFiStackView::on_leftPageBtn_clicked()
{
    if (m_page == 0)
        return;
    --m_page;
    // Moves the checked indicator along with the page; the exclusive group clears the old one.
    m_group->button(m_page)->setChecked(true);
    updatePage();
}

void TVCWiFiStackView::on_rightPageBtn_clicked()
{
    if (m_page == 3)
        return;
    ++m_page;
    m_group->button(m_page)->setChecked(true);
    updatePage();
}

void TVCWiFiStackView::on_tipsBtn_clicked()
{
    // Shown first, because updateTipViewGeometry() returns at once for a hidden panel.
    m_tip->show();
    m_tip->raise();
    updateTipViewGeometry();
}

void TVCWiFiStackView::updateTipViewGeometry()
{
    // Also false while the guide itself is hidden, for example behind the USB page. The guide's
    // next show event then brings the placement up to date.
    if (!m_tip->isVisible())
        return;
    // Only the width matters here, since the text wraps to it; the height of 150 is provisional
    // and fitHeight() replaces it on the next line.
    m_tip->resize(m_tipsBtn->width(), TVCDpiHelper::calculate(this, 150));
    m_tip->fitHeight();
    const QRect button = m_tipsBtn->geometry();
    // Lines up the bottom edges, so the panel covers the button and grows upwards. A button at y
    // 600 with height 30 and a panel 200 high give y = 600 + 30 - 200 = 430.
    m_tip->move(button.x(), button.y() + button.height() - m_tip->height());
}

bool TVCWiFiStackView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && m_tip->isVisible() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        emit sigUpdateTipView();
    // The event is passed on in every case; the filter only watches.
    return QFrame::eventFilter(watched, event);
}

TVCUSBStackView::TVCUSBStackView(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 15, 0, 0);
    auto *image = new QFrame(this);
    image->setObjectName(QStringLiteral("ImageFrame"));
    auto *imageLayout = new QVBoxLayout(image);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    auto *page = new QLabel(image);
    page->setObjectName(QStringLiteral("pageLabel"));
    // No text or picture is set on this label here, so without a minimum it could shrink to almost
    // nothing.
    page->setMinimumSize(100, 100);
    page->setAlignment(Qt::AlignCenter);
    auto *tip = new QLabel(tr("wifihelper.usb.first.page.tip"), image);
    tip->setObjectName(QStringLiteral("tipLabel"));
    tip->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tip->setWordWrap(false);
    imageLayout->addWidget(page, 1);
    imageLayout->addWidget(tip);
    layout->addWidget(image);
}

TVCUSBWiFiHelpView::TVCUSBWiFiHelpView(const DialogInfo &info, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper),
      m_defaultSize(info.defaultWidth > 0 && info.defaultHeight > 0 ? QSize(info.defaultWidth, info.defaultHeight)
                                                                    : kDefaultSize)
{
    setObjectName(QStringLiteral("TVCUSBWiFiHelpView"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setCss(this, {TVCThemeManager::TVCUSBWiFiHelpView});
    dpiHelper.setMinimumSize(this, QSize(300, 300));
    dpiHelper.setInitSize(this, m_defaultSize);
    // Beside the main frame's side bar, once; later shows keep where the user left it. The
    // initial size comes after this call, so the placement takes it first.
    notifyFirstShow([this]() {
        resize(TVCDpiHelper::calculate(this, m_defaultSize));
        // The anchor is read at the first show, so it may be set after construction. The QPointer
        // turns null if that widget is destroyed, and the main view takes its place.
        InitGeometry(true, m_anchor ? m_anchor.data() : tvc_get_main_view());
    });
    setHasMaxResButton(true);
    setWindowTitle(tr("wifihelper.title"));

    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(10, 0, 10, 15);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    auto *left = new QPushButton(tr("wifihelper.top.left.text"), area);
    left->setObjectName(QStringLiteral("topLeftBtn"));
    left->setCheckable(true);
    left->setChecked(true);
    auto *right = new QPushButton(tr("wifihelper.top.right.text"), area);
    right->setObjectName(QStringLiteral("topRightBtn"));
    right->setCheckable(true);
    m_group = new QButtonGroup(this);
    // Ids 0 and 1 are the stack's indexes, so they have to match the order in which the two pages
    // are added below.
    m_group->addButton(left, 0);
    m_group->addButton(right, 1);
    top->addWidget(left);
    top->addWidget(right);
    m_stack = new QStackedWidget(area);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *wifi = new TVCWiFiStackView(page);
    wifi->setObjectName(QStringLiteral("wifiStackView"));
    pageLayout->addWidget(wifi);
    auto *page2 = new QWidget(m_stack);
    page2->setObjectName(QStringLiteral("page_2"));
    auto *page2Layout = new QVBoxLayout(page2);
    page2Layout->setContentsMargins(0, 0, 0, 0);
    auto *usb = new TVCUSBStackView(page2);
    usb->setObjectName(QStringLiteral("usbStackView"));
    page2Layout->addWidget(usb);
    m_stack->addWidget(page);
    m_stack->addWidget(page2);
    auto *stores = new QHBoxLayout;
    auto *google = new QPushButton(area);
    google->setObjectName(QStringLiteral("googleBtn"));
    auto *apple = new QPushButton(area);
    apple->setObjectName(QStringLiteral("appleBtn"));
    stores->addStretch(1);
    stores->addWidget(google);
    stores->addWidget(apple);
    stores->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(m_stack, 1);
    layout->addLayout(stores);

    connect(m_group, &QButtonGroup::idClicked, this, &TVCUSBWiFiHelpView::buttonGroupSlot);
    connect(google, &QPushButton::clicked, this, [] { openStorePage(kGooglePlayKey, kGooglePlayDefault); });
    connect(apple, &QPushButton::clicked, this, [] { openStorePage(kAppStoreKey, kAppStoreDefault); });
    // Goes through the same slot as a click. It has to follow the addWidget() calls, because the
    // slot ignores an id that is not below the stack's page count.
    buttonGroupSlot(m_page);
}

void TVCUSBWiFiHelpView::buttonGroupSlot(int id)
{
    if (id < 0 || id >= m_stack->count())
        return;
    m_page = id;
    m_stack->setCurrentIndex(id);
}

void TVCUSBWiFiHelpView::showEvent(QShowEvent *event)
{
    tvc_window_right_margin_fit(this);
    TVCDialogView::showEvent(event);
}

void TVCUSBWiFiHelpView::closeEvent(QCloseEvent *event)
{
    // The main frame keeps this one view: a close only hides it.
    event->ignore();
    // The object lives on with its state, so the next show opens at the same tab and the same
    // Wi-Fi page.
    hide();
}
