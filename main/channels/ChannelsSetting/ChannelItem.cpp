/*
 * Shows a channel record as one checkable row and reports when the user switches it on or off. The
 * row is itself a button with a check box inside, and the two mirror each other's state, so a
 * click on either ends in a single sigSelectionChanged. setData fills the row from a record
 * without sending that signal. The record is kept, because the text is worked out again from it at
 * each resize.
 */
#include "ChannelItem.h"

#include "ChannelCommonFunctions.h"
#include "ChannelUiStep.h"
#include "channel-data.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVariant>

using namespace channel_data;
using namespace ChannelData;


// Holds plain pointers only: the widgets belong to the row through Qt's parent chain, and the
// destructor frees just this struct.
struct ChannelItem::Form {
    QHBoxLayout *horizontalLayout = nullptr;
    ComplexHeaderIcon *iconLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QCheckBox *checkBox = nullptr;
};

ChannelItem::ChannelItem(QWidget *parent) : QPushButton(parent), ui(new Form)
{
    resize(746, 54);
    setWindowTitle(QCoreApplication::translate("ChannelItem", "Frame"));
    ui->horizontalLayout = new QHBoxLayout(this);
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->iconLabel = new ComplexHeaderIcon(this);
    ui->iconLabel->setObjectName(QStringLiteral("IconLabel"));
    ui->iconLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    ui->iconLabel->setAlignment(Qt::AlignCenter);
    ui->horizontalLayout->addWidget(ui->iconLabel);
    ui->nameLabel = new QLabel(this);
    ui->nameLabel->setObjectName(QStringLiteral("NameLabel"));
    // Plain text keeps a nickname or error message that contains markup from being rendered as
    // rich text.
    ui->nameLabel->setTextFormat(Qt::PlainText);
    ui->nameLabel->setScaledContents(true);
    ui->nameLabel->setWordWrap(true);
    ui->horizontalLayout->addWidget(ui->nameLabel, 1);
    ui->checkBox = new QCheckBox(this);
    ui->checkBox->setObjectName(QStringLiteral("checkBox"));
    ui->checkBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    ui->horizontalLayout->addWidget(ui->checkBox);
    // Connects on_checkBox_toggled by name, so the check box must already exist and carry the
    // object name "checkBox".
    QMetaObject::connectSlotsByName(this);

    setCheckable(true);
    connect(this, &QPushButton::toggled, this, &ChannelItem::onSelectStateChanged);
    // With on_checkBox_toggled this forms a loop between button and check box. It ends by itself,
    // since setChecked emits toggled only when the state really changes.
    connect(this, &QPushButton::toggled, ui->checkBox, &QCheckBox::setChecked);
}

ChannelItem::~ChannelItem()
{
    delete ui;
}

void ChannelItem::setData(const QVariantMap &record)
{
    channelData = record;
    channelUuid = getInfo(record, g_channelUUID);
    QString avatar;
    QString badge;
    bool circular = false;
    // A valid channel gets its own round avatar and a badge; any other status falls back to the
    // platform's picture, not rounded and with no badge path filled in.
    if (getInfo(record, g_channelStatus, 0) == Valid) {
        getChannelIconPaths(channelUuid, avatar, badge, QStringLiteral("stremsetting-"), QString());
        circular = true;
    } else {
        avatar = getPlatformImageFromName(getInfo(record, g_channelName), QString(), QStringLiteral(".*profile"));
    }
    ui->iconLabel->setMainPixmap(avatar, QSize(34, 34), circular);
    ui->iconLabel->setPlatformPixmap(badge, QSize(18, 18), true);
    updateTextLabel();
    // Loading a record is not a user's choice, so the row's signals are blocked. That also cuts
    // the link to the check box, which is why it is set by hand below. A record without a display
    // state counts as displayed.
    const QSignalBlocker blocker(this);
    const bool displayed = getInfo(record, g_displayState, true);
    setChecked(displayed);
    ui->checkBox->setChecked(displayed);
}

// A valid channel shows its nickname on one line, cut to the label's present width; any other
// shows its error text, wrapped. The cut depends on the width, so resizeEvent calls this again.
void ChannelItem::updateTextLabel()
{
    if (getInfo(channelData, g_channelStatus, 0) == Valid) {
        ui->nameLabel->setWordWrap(false);
        ui->nameLabel->setText(getElidedText(ui->nameLabel, getInfo(channelData, g_nickName),
                                             ui->nameLabel->contentsRect().width()));
    } else {
        ui->nameLabel->setWordWrap(true);
        ui->nameLabel->setText(getInfo(channelData, g_errorString));
    }
}

void ChannelItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateTextLabel();
}

void ChannelItem::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(QCoreApplication::translate("ChannelItem", "Frame"));
}

void ChannelItem::on_checkBox_toggled(bool checked)
{
    setChecked(checked);
}

void ChannelItem::onSelectStateChanged(bool checked)
{
    channelUiStep(this, getInfo(channelData, g_displayPlatformName) + QStringLiteral(" select state changed:")
                            + (checked ? QStringLiteral("true") : QStringLiteral("false")));
    emit sigSelectionChanged(channelUuid, checked);
}
