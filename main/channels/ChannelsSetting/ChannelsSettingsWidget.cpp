/*
 * Lets the user choose which stored channels the channel area displays, with a platform filter
 * over the list. setChannelsInfos takes two copies of the records: channelsInfos collects the
 * edits, while initialInfos stays as loaded. Toggling a row changes only the first copy;
 * applyChanges compares the two and writes the differences to the store. When the filter leaves no
 * row visible, a guide page with a login button replaces the list. The slots named on_... are
 * wired by object name, so the names given in setupForm are part of the control flow.
 */
#include "ChannelsSettingsWidget.h"

#include "ChannelCommonFunctions.h"
#include "ChannelUiStep.h"
#include "ChannelItem.h"
#include "ChannelsAddWin.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCComboBox.h"
#include "TVCThemeManager.h"
#include "channel-data.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariant>
#include <QVBoxLayout>

using namespace channel_data;
using namespace ChannelData;

namespace {

// Equal to kRecordRole, but the two never meet: this one is used on combo box entries, the other
// on list items. Both stay clear of Qt::UserRole, which addItem fills with its own user data.
constexpr int kPlatformRole = Qt::UserRole + 1;
constexpr int kRecordRole = Qt::UserRole + 1;
// Used both as the list item's size hint and as the row widget's size, so the cell and its content
// agree.
const QSize kItemSize(346, 54);

QString formText(const char *key)
{
    return QCoreApplication::translate("ChannelsSettingsWidget", key);
}

} // namespace

GeometryDelegate::~GeometryDelegate() = default;

// Centres the row widget in its cell at its own size instead of stretching it to fill the cell.
// For example, a 346x54 widget in a 366x74 cell at (0, 0) is placed at (10, 10).
void GeometryDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    QRect geometry(QPoint(), editor->size());
    geometry.moveCenter(option.rect.center());
    editor->setGeometry(geometry);
}

struct ChannelsSettingsWidget::Form {
    QLabel *mainTitle = nullptr;
    QLabel *secondTitle = nullptr;
    QLabel *channelsListLabel = nullptr;
    TVCComboBox *channelsListCombox = nullptr;
    QPushButton *comboButton = nullptr;
    QStackedWidget *centerStack = nullptr;
    QListWidget *listWidget = nullptr;
    QLabel *logoLabel = nullptr;
    QLabel *guideLabel = nullptr;
    QPushButton *gotoLoginBtn = nullptr;
    QPushButton *applySettingsBtn = nullptr;
    QPushButton *cancel = nullptr;
};

// The order matters: setupForm creates the widgets, fillPlatforms fills the combo box, and only
// then are the slots connected by name. The filter slot therefore does not run while the entries
// are being added.
ChannelsSettingsWidget::ChannelsSettingsWidget(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(63)});
    setIsMoveInContent(true);
    setResizeEnabled(false);
    setupForm();
    fillPlatforms();
    setHasCaption(false);
    QMetaObject::connectSlotsByName(this);
    ui->centerStack->setFocus();
    // The logo is loaded for the label's size, so it is loaded again when the DPI changes. Entry 0
    // stands for all channels and has no platform logo to reload.
    dpiHelper.notifyDpiChanged(this, [this]() {
        if (ui->channelsListCombox->currentIndex() > 0)
            setGuidePageInfo(currentPlatform());
    });
}

ChannelsSettingsWidget::~ChannelsSettingsWidget()
{
    delete ui;
}

void ChannelsSettingsWidget::setupForm()
{
    QWidget *body = content();
    body->setObjectName(QStringLiteral("ChannelsSettingsWidget"));
    resize(1111, 681);
    auto *top = new QVBoxLayout(body);

    auto *titleFrame = new QFrame(body);
    titleFrame->setObjectName(QStringLiteral("TitleFrame"));
    auto *titleLayout = new QVBoxLayout(titleFrame);
    titleLayout->setSpacing(10);
    ui->mainTitle = new QLabel(titleFrame);
    ui->mainTitle->setObjectName(QStringLiteral("MainTitle"));
    titleLayout->addWidget(ui->mainTitle);
    ui->secondTitle = new QLabel(titleFrame);
    ui->secondTitle->setObjectName(QStringLiteral("SecondTitle"));
    titleLayout->addWidget(ui->secondTitle);
    top->addWidget(titleFrame);

    auto *boxFrame = new QFrame(body);
    boxFrame->setObjectName(QStringLiteral("boxFrame"));
    auto *boxLayout = new QHBoxLayout(boxFrame);
    ui->channelsListLabel = new QLabel(boxFrame);
    ui->channelsListLabel->setObjectName(QStringLiteral("ChannelsListLabel"));
    boxLayout->addWidget(ui->channelsListLabel);
    ui->channelsListCombox = new TVCComboBox(boxFrame);
    ui->channelsListCombox->setObjectName(QStringLiteral("ChannelsListCombox"));
    ui->channelsListCombox->setFocusPolicy(Qt::NoFocus);
    // The library's combo box leaves its width to the layout.
    ui->channelsListCombox->setMinimumWidth(220);
    boxLayout->addWidget(ui->channelsListCombox);
    boxLayout->addStretch(1);
    top->addWidget(boxFrame);

    // A checkable button over the combo box shows its text and opens its pop-up.
    auto *overLayout = new QHBoxLayout(ui->channelsListCombox);
    overLayout->setContentsMargins(0, 0, 0, 0);
    ui->comboButton = new QPushButton(ui->channelsListCombox);
    ui->comboButton->setObjectName(QStringLiteral("ChannelsListComboxButton"));
    ui->comboButton->setCheckable(true);
    overLayout->addWidget(ui->comboButton);
    connect(ui->comboButton, &QPushButton::clicked, ui->channelsListCombox, &QComboBox::showPopup);
    // The button covers the combo box, so it has to copy each new current text or it would go on
    // showing the old one.
    connect(ui->channelsListCombox, &QComboBox::currentTextChanged, ui->comboButton, &QPushButton::setText);
    // A click toggles the checkable button by itself; this connection sets the check from the
    // combo box's own signal.
    connect(ui->channelsListCombox, &TVCComboBox::popupShown, ui->comboButton, &QPushButton::setChecked);

    ui->centerStack = new QStackedWidget(body);
    ui->centerStack->setObjectName(QStringLiteral("CenterStack"));
    auto *scroll = new QScrollArea(ui->centerStack);
    scroll->setObjectName(QStringLiteral("ChannelsScrollArea"));
    scroll->setWidgetResizable(true);
    ui->listWidget = new QListWidget;
    ui->listWidget->setObjectName(QStringLiteral("listWidget"));
    ui->listWidget->setViewMode(QListView::IconMode);
    ui->listWidget->setFlow(QListView::LeftToRight);
    ui->listWidget->setWrapping(true);
    ui->listWidget->setMovement(QListView::Static);
    ui->listWidget->setResizeMode(QListView::Adjust);
    ui->listWidget->setSpacing(10);
    ui->listWidget->setUniformItemSizes(true);
    // Sorting goes by the item text, which setChannelsInfos fills with a zero-padded display
    // order.
    ui->listWidget->setSortingEnabled(true);
    ui->listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listWidget->setDropIndicatorShown(false);
    ui->listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(ui->listWidget);
    // The list must be added first: the filter slot addresses the pages by number, 0 for this list
    // and 1 for the guide page.
    ui->centerStack->addWidget(scroll);

    auto *editWidget = new QWidget(ui->centerStack);
    editWidget->setObjectName(QStringLiteral("EditWidget"));
    auto *editLayout = new QVBoxLayout(editWidget);
    editLayout->addStretch(1);
    ui->logoLabel = new QLabel(editWidget);
    ui->logoLabel->setObjectName(QStringLiteral("LogoLabel"));
    ui->logoLabel->setFixedSize(200, 60);
    editLayout->addWidget(ui->logoLabel, 0, Qt::AlignHCenter);
    ui->guideLabel = new QLabel(editWidget);
    ui->guideLabel->setObjectName(QStringLiteral("GuideLabel"));
    ui->guideLabel->setAlignment(Qt::AlignCenter);
    editLayout->addWidget(ui->guideLabel, 0, Qt::AlignHCenter);
    ui->gotoLoginBtn = new QPushButton(editWidget);
    ui->gotoLoginBtn->setObjectName(QStringLiteral("GotoLoginBtn"));
    editLayout->addWidget(ui->gotoLoginBtn, 0, Qt::AlignHCenter);
    editLayout->addStretch(1);
    ui->centerStack->addWidget(editWidget);
    ui->centerStack->setCurrentIndex(0);
    top->addWidget(ui->centerStack, 1);

    auto *buttons = new QFrame(body);
    buttons->setObjectName(QStringLiteral("ButtonsFrame"));
    buttons->setProperty("borders", QStringLiteral("top-only"));
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->addStretch(1);
    ui->applySettingsBtn = new QPushButton(buttons);
    ui->applySettingsBtn->setObjectName(QStringLiteral("ApplySettingsBtn"));
    ui->cancel = new QPushButton(buttons);
    ui->cancel->setObjectName(QStringLiteral("Cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise; switching this off keeps
    // Enter from pressing OK or Cancel that way.
    for (QPushButton *button : {ui->applySettingsBtn, ui->cancel}) {
        button->setDefault(false);
        button->setAutoDefault(false);
        buttonsLayout->addWidget(button);
    }
    buttonsLayout->addStretch(1);
    top->addWidget(buttons);
    retranslate();
}

void ChannelsSettingsWidget::retranslate()
{
    setWindowTitle(formText("Form"));
    ui->mainTitle->setText(formText("Channels.SettingsMainTitle"));
    ui->secondTitle->setText(formText("Channels.SettingsSecondTitle"));
    ui->channelsListLabel->setText(formText("Channels.ChannelsList"));
    ui->logoLabel->setText(formText("logo"));
    ui->guideLabel->setText(formText("Channels.GuideInfos"));
    ui->gotoLoginBtn->setText(formText("Channels.GotoLogin"));
    ui->applySettingsBtn->setText(formText("OK"));
    ui->cancel->setText(formText("Cancel"));
}

// Entry 0 is "all" and platform i of gDefaultPlatform lands at entry i + 1. setChannelsInfos and
// isRtmpSelected both rely on this layout.
void ChannelsSettingsWidget::fillPlatforms()
{
    TVCComboBox *combo = ui->channelsListCombox;
    const QString all = tr("Channels.ALL");
    combo->addItem(all, all);
    combo->setItemData(0, all, kPlatformRole);
    for (const QString &platform : gDefaultPlatform) {
        combo->addItem(translatePlatformName(platform));
        // The visible text is translated, so the raw name is kept under a role for the filter, the
        // logo lookup and the login call.
        combo->setItemData(combo->count() - 1, platform, kPlatformRole);
    }
    combo->setMaxVisibleItems(gDefaultPlatform.size());
    ui->comboButton->setText(combo->currentText());
}

// Builds one row per record and then selects the filter entry. Rows are appended to whatever the
// list already holds.
void ChannelsSettingsWidget::setChannelsInfos(const QMap<QString, QVariantMap> &records, int index)
{
    channelsInfos = records;
    initialInfos = records;
    for (const QVariantMap &record : records) {
        auto *item = new ChannelItem(this);
        item->setData(record);
        // The order is padded to ten digits so that sorting as text matches sorting as numbers: 3
        // becomes 0000000003 and 12 becomes 0000000012, whereas plain "12" would come before "3".
        auto *listItem = new QListWidgetItem(
            QStringLiteral("%1").arg(getInfo(record, g_displayOrder, 0), 10, 10, QLatin1Char('0')));
        // This copy is not updated by later toggles. The filter reads only the type and the name
        // from it, and toggling changes neither.
        listItem->setData(kRecordRole, record);
        listItem->setSizeHint(kItemSize);
        ui->listWidget->addItem(listItem);
        item->resize(kItemSize);
        ui->listWidget->setItemWidget(listItem, item);
        connect(item, &ChannelItem::sigSelectionChanged, this, &ChannelsSettingsWidget::onSelectionChanged);
    }
    ui->listWidget->setItemDelegate(new GeometryDelegate(this));
    ui->listWidget->sortItems(Qt::AscendingOrder);
    // Comes last because the filter slot returns at once while the list is empty. If the index is
    // already current, no signal is sent and the rows stay as they are.
    ui->channelsListCombox->setCurrentIndex(index);
}

void ChannelsSettingsWidget::setChannelsInfos(const QMap<QString, QVariantMap> &records, const QString &platformName)
{
    // An unknown platform gives -1 and falls back to entry 0, all channels; the first platform, at
    // position 0, gives entry 1.
    const int position = gDefaultPlatform.indexOf(platformName);
    setChannelsInfos(records, position < 0 ? 0 : position + 1);
}

QString ChannelsSettingsWidget::currentPlatform() const
{
    return ui->channelsListCombox->currentData(kPlatformRole).toString();
}

// True on the last combo box entry, so the last name in gDefaultPlatform has to be the RTMP one.
// With four platforms the box has five entries, and index 4 is the match.
bool ChannelsSettingsWidget::isRtmpSelected() const
{
    return ui->channelsListCombox->currentIndex() == ui->channelsListCombox->count() - 1;
}

// The text argument is left unnamed because it is the translated caption; the filter needs the raw
// name from currentPlatform.
void ChannelsSettingsWidget::on_ChannelsListCombox_currentIndexChanged(const QString &)
{
    const QString platform = currentPlatform();
    channelUiStep(this, QStringLiteral("Channels Filter changed to ") + platform);
    if (ui->listWidget->count() == 0)
        return;
    const int index = ui->channelsListCombox->currentIndex();
    int shown = 0;
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        QListWidgetItem *item = ui->listWidget->item(i);
        const QVariantMap record = item->data(kRecordRole).toMap();
        const int dataType = getInfo(record, g_data_type, 0);
        // The last entry takes every record that is not a platform channel, and entry 0 takes all.
        // For the others the type is tested as well as the name, so a custom channel that merely
        // has the platform in its name stays out.
        bool show = true;
        if (isRtmpSelected())
            show = dataType != PlatformChannel;
        else if (index != 0)
            show = dataType == PlatformChannel
                   && getInfo(record, g_channelName).contains(platform, Qt::CaseInsensitive);
        item->setHidden(!show);
        shown += show ? 1 : 0;
    }
    // Entry 0 hides nothing, so with rows in the list the guide page appears only for a particular
    // platform.
    if (shown > 0) {
        ui->centerStack->setCurrentIndex(0);
    } else {
        ui->centerStack->setCurrentIndex(1);
        setGuidePageInfo(platform);
    }
}

void ChannelsSettingsWidget::setGuidePageInfo(const QString &platfom)
{
    if (isRtmpSelected()) {
        ui->guideLabel->setText(tr("Channels.GuideRTM"));
        ui->gotoLoginBtn->setText(tr("Channels.GotoLoginRTMP"));
    } else {
        ui->guideLabel->setText(tr("Channels.GuideInfos"));
        ui->gotoLoginBtn->setText(tr("Channels.GotoLogin"));
    }
    QPixmap logo;
    loadPixmap(logo, getPlatformImageFromName(platfom, QStringLiteral("addch-"), QStringLiteral("-large")),
               ui->logoLabel->size());
    ui->logoLabel->setPixmap(logo);
}

// Records the choice in the working copy only; the store is untouched until applyChanges. An
// unknown uuid is ignored. Hiding a channel also disables it, but showing it again does not
// restore its earlier user status.
void ChannelsSettingsWidget::onSelectionChanged(const QString &uuid, bool isSelected)
{
    auto it = channelsInfos.find(uuid);
    if (it == channelsInfos.end())
        return;
    (*it)[g_displayState] = isSelected;
    if (!isSelected)
        (*it)[g_channelUserStatus] = static_cast<int>(Disabled);
}

// A record without a display state counts as displayed, as in ChannelItem::setData. With no
// records at all the answer is false.
bool ChannelsSettingsWidget::isAnyChannelDisplayed() const
{
    for (const QVariantMap &record : channelsInfos)
        if (getInfo(record, g_displayState, true))
            return true;
    return false;
}

// Writes to the store each channel whose display state differs from the loaded one, and announces
// those that were switched off by it.
void ChannelsSettingsWidget::applyChanges()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Paired with the release after the loop. Any early return added in between would leave the
    // area on hold.
    emit store->holdOnChannelArea(true);
    for (auto it = channelsInfos.cbegin(); it != channelsInfos.cend(); ++it) {
        // Lets pending events such as repaints through during a long run, but holds back clicks
        // and keys, so the user cannot toggle a row while the map is being walked.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QVariantMap initial = initialInfos.value(it.key());
        const bool displayed = getInfo(*it, g_displayState, true);
        // Also covers a channel hidden and then shown again: its working copy still says Disabled,
        // but the display state is back to the initial one, so nothing is written and its stored
        // status survives.
        if (displayed == getInfo(initial, g_displayState, true))
            continue;
        // Only the two keys this dialog owns go into the stored record: a refresh made while the
        // dialog was open stays.
        const bool switchOff = getInfo(*it, g_channelUserStatus, 0) != getInfo(initial, g_channelUserStatus, 0)
                               && getInfo(*it, g_channelUserStatus, 0) == Disabled;
        // Takes the status from the stored record just before it is overwritten, as that may have
        // changed since the dialog was loaded. It stays -1 if the record has no status.
        int oldUserStatus = -1;
        const bool stored = store->changeChannelInfo(it.key(), [&](QVariantMap &record) {
            oldUserStatus = getInfo(record, g_channelUserStatus, -1);
            record[g_displayState] = displayed;
            if (switchOff)
                record[g_channelUserStatus] = static_cast<int>(Disabled);
        });
        // Announced only if the store took the change and the channel was not already disabled. A
        // channel that was Disabled on loading and is now hidden just changes its display state,
        // without this signal.
        if (stored && switchOff && oldUserStatus != Disabled)
            emit store->channelActiveChanged(it.key(), false);
    }
    emit store->holdOnChannelArea(false);
}

// At least one channel has to stay displayed; otherwise a warning appears and the dialog stays
// open with the edits intact.
void ChannelsSettingsWidget::on_ApplySettingsBtn_clicked()
{
    if (!isAnyChannelDisplayed()) {
        TVCAlertView::warning(this, tr("Alert.Title"), tr("Channels.NoChannelSelected"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    channelUiStep(this, QStringLiteral("try apply changes  "));
    applyChanges();
    accept();
}

// Does not call applyChanges, so the edits remain in the working copy.
void ChannelsSettingsWidget::on_Cancel_clicked()
{
    channelUiStep(this, QStringLiteral("cancel   "));
    reject();
}

void ChannelsSettingsWidget::on_GotoLoginBtn_clicked()
{
    if (!isAnyChannelDisplayed()) {
        TVCAlertView::warning(this, tr("Alert.Title"), tr("Channels.AtLeastOneSelected"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    channelUiStep(this, QStringLiteral("try to go to login page   "));
    // Read before the dialog is accepted, and the login starts only after that, with the pending
    // edits already stored.
    const QString platform = currentPlatform();
    applyChanges();
    accept();
    ChannelData::loginAndAddChannel(platform);
}

// Closing the window applies the edits, unlike the Cancel button's slot. It is refused while every
// channel is hidden. The empty case is tested separately because isAnyChannelDisplayed is false
// without records, and the dialog could then not be closed.
void ChannelsSettingsWidget::closeEvent(QCloseEvent *event)
{
    if (channelsInfos.isEmpty() || isAnyChannelDisplayed()) {
        applyChanges();
        TVCDialogView::closeEvent(event);
        return;
    }
    event->ignore();
}

void ChannelsSettingsWidget::changeEvent(QEvent *event)
{
    TVCDialogView::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
