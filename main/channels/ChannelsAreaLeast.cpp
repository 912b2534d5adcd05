// least form until chops and chadd land.
#include "ChannelsAreaLeast.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "log-setup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ChannelData {

void loginAndAddChannel(const QString &platformName)
{
    TVC_INFO("Channels", "Channels :add %s ", platformName.toUtf8().constData());
}

void showChannelErrorAlert()
{
    TVCChannelDataAPI::getInstance()->takeLastErrorInfo();
}

void keepSingleSelectedSubChannel(const QString &) {}

void showChannelsSettings(int) {}

void showChannelConfig(const QString &) {}

void showShareView(const QString &) {}

} // namespace ChannelData

// Puts one button for each default platform between two stretches, which keep the row centred. The
// caption is translated, so the raw platform name travels in the button's object name.
DefaultPlatformsAddList::DefaultPlatformsAddList(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DefaultPlatformsAddList"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    for (const QString &platform : ChannelData::getDefaultPlatforms()) {
        auto *button = new QPushButton(ChannelData::translatePlatformName(platform), this);
        // runBtnCMD reads the platform back from here; a different object name would be passed on
        // as the platform.
        button->setObjectName(platform);
        connect(button, &QPushButton::clicked, this, &DefaultPlatformsAddList::runBtnCMD);
        layout->addWidget(button);
    }
    layout->addStretch();
}

// One slot serves all the buttons and tells them apart by sender(). Called directly instead of
// through a signal, sender() is null and nothing happens.
void DefaultPlatformsAddList::runBtnCMD()
{
    if (QObject *button = sender())
        ChannelData::loginAndAddChannel(button->objectName());
}

// A bare frame whose button sits at the top right, held there by the stretch below it.
ChannelsAddWin::ChannelsAddWin(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ChannelsAddWin"));
    resize(1280, 362);
    auto *layout = new QVBoxLayout(this);
    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("ClosePtn"));
    // QWidget::close only hides the window unless Qt::WA_DeleteOnClose is set, and this
    // constructor does not set it.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addStretch();
}
