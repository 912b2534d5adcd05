/*
 * Builds a window with one button per sign-in platform in a four-column grid, plus a separate
 * button for custom RTMP. The form comes first, because the platform buttons go into its grid and
 * the linked states are then read back from that grid. Each platform button carries its platform
 * name and normal label as properties, which later steps read instead of keeping a list of their
 * own. Clicks on the hover buttons and the RTMP button meet in one queued slot, which logs the
 * step and starts the sign-in.
 */
#include "ChannelsAddWin.h"

#include "ChannelCommonFunctions.h"
#include "ComplexButton.h"
#include "PlatformHoverButtons.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariant>
#include <QVBoxLayout>

using namespace channel_data;
using namespace ChannelData;

namespace {

constexpr int kColumns = 4;
const QSize kIconSize(115, 40);

QString formText(const char *key)
{
    return QCoreApplication::translate("ChannelsAddWin", key);
}

} // namespace


ChannelsAddWin::ChannelsAddWin(QWidget *parent) : TVCWidgetDpiAdapterHelper<QFrame>(parent)
{
    setupForm();
    TVCDpiHelper().setCss(this, {TVCThemeManager::CssIndex(62)});
    addPlatformButtons();
    // Runs after the buttons are in the grid, so that the size takes them into account.
    m_list->adjustSize();
    updateLinkedStates();
}

ChannelsAddWin::~ChannelsAddWin() = default;

void ChannelsAddWin::setupForm()
{
    setObjectName(QStringLiteral("ChannelsAddWin"));
    resize(1280, 362);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    auto *titleFrame = new QFrame(this);
    titleFrame->setObjectName(QStringLiteral("TitleFrame"));
    auto *titleLayout = new QHBoxLayout(titleFrame);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addStretch(1);
    m_closeButton = new QPushButton(titleFrame);
    m_closeButton->setObjectName(QStringLiteral("ClosePtn"));
    titleLayout->addWidget(m_closeButton);
    top->addWidget(titleFrame);

    auto *contentFrame = new QFrame(this);
    contentFrame->setObjectName(QStringLiteral("ContentFrame"));
    contentFrame->setFrameShape(QFrame::StyledPanel);
    auto *contentLayout = new QVBoxLayout(contentFrame);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_titleLabel = new QLabel(contentFrame);
    m_titleLabel->setObjectName(QStringLiteral("TitleLable"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(m_titleLabel);
    m_noteLabel = new QLabel(contentFrame);
    m_noteLabel->setObjectName(QStringLiteral("TalvoNoteLabel"));
    m_noteLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(m_noteLabel);

    m_list = new QScrollArea(contentFrame);
    m_list->setObjectName(QStringLiteral("ChannelsListWid"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWidgetResizable(true);
    m_list->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_contents = new QWidget;
    m_contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *contentsLayout = new QHBoxLayout(m_contents);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    // The stretches on both sides of the grid keep it centred when the window is wider than its
    // buttons.
    contentsLayout->addStretch(1);
    m_grid = new QGridLayout;
    m_grid->setObjectName(QStringLiteral("ItemGridLayout"));
    m_grid->setSpacing(10);
    contentsLayout->addLayout(m_grid);
    contentsLayout->addStretch(1);
    // The contents widget was made without a parent; the scroll area takes ownership here. Its
    // layout has to be in place before this call for the contents to show.
    m_list->setWidget(m_contents);
    contentLayout->addWidget(m_list, 1);

    m_addRtmpButton = new ComplexButton(contentFrame);
    m_addRtmpButton->setObjectName(QStringLiteral("AddRTMPBtn"));
    m_addRtmpButton->setMouseTracking(true);
    m_addRtmpButton->setProperty("lang", QStringLiteral("en"));
    contentLayout->addWidget(m_addRtmpButton);
    top->addWidget(contentFrame, 1);
    retranslate();
    // Connects the close button to on_ClosePtn_clicked by matching the object name "ClosePtn". It
    // must run after the button exists, and renaming either the object or the slot breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void ChannelsAddWin::retranslate()
{
    m_titleLabel->setText(formText("Channels.addwin.Channels"));
    m_noteLabel->setText(formText("Channels.addwin.Note"));
    m_addRtmpButton->setText(formText("Channels.AddRTMP"));
}

void ChannelsAddWin::addPlatformButtons()
{
    int items = 0;
    for (const QString &name : getDefaultPlatforms()) {
        // The custom RTMP entry sets up the button under the list and skips the counter, so it
        // leaves no gap in the grid.
        if (name.contains(QStringLiteral("Custom RTMP"))) {
            setupRtmpButton(name);
            continue;
        }
        auto *button = new QToolButton(m_contents);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setObjectName(name);
        // Makes Qt send the HoverEnter and HoverLeave events that eventFilter waits for.
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(this);
        const QString text = translatePlatformName(name);
        button->setText(text);
        // The normal label is kept as a property because updateLinkedStates overwrites the text
        // with the linked label and needs a way back.
        button->setProperty("display_name", text);
        button->setProperty("channel_name", name);

        QIcon icon;
        const QString normal = getPlatformImageFromName(name, QStringLiteral("btn.+"), QStringLiteral("\\.svg"));
        const QString linked = getPlatformImageFromName(name, QStringLiteral("btn.+"), QStringLiteral("\\-on.svg"));
        // The linked picture is stored for the disabled mode, so disabling a button is enough to
        // swap its picture. An empty path adds nothing to the icon.
        if (!normal.isEmpty())
            icon.addFile(normal, kIconSize, QIcon::Normal);
        if (!linked.isEmpty())
            icon.addFile(linked, kIconSize, QIcon::Disabled);
        button->setIcon(icon);
        button->setIconSize(kIconSize);
        TVCDpiHelper().notifyDpiChanged(button, [button](double dpi) {
            button->setIconSize(TVCDpiHelper::calculate(dpi, kIconSize));
        });

        QToolButton *hover = createHoverButton(button, name);
        // Queued, so the sign-in starts after the button has finished handling its click.
        connect(hover, &QToolButton::clicked, this, &ChannelsAddWin::runBtnCMD, Qt::QueuedConnection);
        // Filled row by row: the sixth platform has items = 5 and lands in row 5 / 4 = 1, column 5
        // % 4 = 1.
        m_grid->addWidget(button, items / kColumns, items % kColumns);
        ++items;
    }
}

void ChannelsAddWin::setupRtmpButton(const QString &platformName)
{
    m_addRtmpButton->setAlignment(Qt::AlignCenter, 5);
    m_addRtmpButton->setText(formText("Channels.AddRTMP"));
    tvc_flush_style(m_addRtmpButton);
    m_addRtmpButton->setProperty("channel_name", platformName);
    connect(m_addRtmpButton, &ComplexButton::clicked, this, &ChannelsAddWin::runBtnCMD, Qt::QueuedConnection);
}

void ChannelsAddWin::updateLinkedStates()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    for (int i = 0; i < m_grid->count(); ++i) {
        auto *button = qobject_cast<QToolButton *>(m_grid->itemAt(i)->widget());
        // Grid entries that are not tool buttons are passed over.
        if (!button)
            continue;
        const QString name = getPropertyString(button, "channel_name");
        const bool linked = !store->getChannelInfoByName(name, PlatformChannel).isEmpty();
        // A stored channel of the platform type disables the button, which blocks a second sign-in
        // and brings up the linked picture.
        button->setEnabled(!linked);
        button->setText(linked ? tr("Channels.Linked") : getPropertyString(button, "display_name"));
    }
}

bool ChannelsAddWin::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (button && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        if (QToolButton *hover = hoverButtonOf(button)) {
            // Entering a linked button leaves its hover button hidden, since a linked button is
            // disabled. Leaving hides it in either case.
            hover->setVisible(event->type() == QEvent::HoverEnter && button->isEnabled());
            // Ends the event here, so the platform button does not handle the hover itself.
            return true;
        }
    }
    return TVCWidgetDpiAdapterHelper<QFrame>::eventFilter(watched, event);
}

void ChannelsAddWin::runBtnCMD()
{
    // One slot serves every button, so the platform is read from the sender's property. This works
    // only when the slot is called through a signal.
    const QString name = getPropertyString(sender(), "channel_name", QStringLiteral("add"));
    const QByteArray controls = (QStringLiteral("ADD ") + name).toUtf8();
    tvc_ui_step(false, "Channels", controls.constData(), "Clicked", __FILE__, __LINE__);
    loginAndAddChannel(name);
}

void ChannelsAddWin::on_ClosePtn_clicked()
{
    close();
}

void ChannelsAddWin::changeEvent(QEvent *event)
{
    TVCWidgetDpiAdapterHelper<QFrame>::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The linked label is a translated text too, so the states are applied again after the
        // fixed labels.
        retranslate();
        updateLinkedStates();
    }
}
