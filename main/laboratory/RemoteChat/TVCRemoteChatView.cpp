/*
 * Lays out a browser area above a bar of device text with one button, and keeps no record of the
 * devices itself. Each showDevices() call rewrites the label and the button's state from its
 * arguments alone, so the caller must pass the full picture every time. A click on the button only
 * emits anotherDeviceAllowed(); the bar stays as it is until showDevices() is called again.
 */
#include "TVCRemoteChatView.h"

#include "TVCLaboratoryManage.h"
#include "TVCRemoteChatManage.h"
#include "TVCThemeManager.h"
#include "frontkit-callbacks.h"
#include "libwebview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVCRemoteChatView::TVCRemoteChatView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    tvc_remote_chat_log(QStringLiteral("remote chat view init"));
    setObjectName(QStringLiteral("TVCRemoteChatView"));
    dpiHelper.setCss(this, {TVCThemeManager::TVCRemoteChat});
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cefBackView = new QFrame(content());
    cefBackView->setObjectName(QStringLiteral("cefBackView"));
    verticalLayout_2 = new QVBoxLayout(cefBackView);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->setSpacing(0);
    // The stretch of 1 gives the browser area the spare height; the devices bar keeps its own.
    layout->addWidget(cefBackView, 1);
    auto *devicesBar = new QWidget(content());
    devicesBar->setObjectName(QStringLiteral("devicesBar"));
    auto *barLayout = new QHBoxLayout(devicesBar);
    barLayout->setContentsMargins(20, 10, 20, 10);
    barLayout->setSpacing(10);
    devicesLabel = new QLabel(devicesBar);
    devicesLabel->setObjectName(QStringLiteral("devicesLabel"));
    devicesLabel->setWordWrap(true);
    devicesLabel->setTextFormat(Qt::PlainText);
    barLayout->addWidget(devicesLabel, 1);
    addDeviceButton = new QPushButton(tr("laboratory.remotechat.devices.allow"), devicesBar);
    addDeviceButton->setObjectName(QStringLiteral("addDeviceButton"));
    connect(addDeviceButton, &QPushButton::clicked, this, [this] {
        tvc_remote_chat_log(QStringLiteral("remote chat view: another device allowed"));
        emit anotherDeviceAllowed();
    });
    barLayout->addWidget(addDeviceButton);
    layout->addWidget(devicesBar);
    // Starting state, with nobody joined and one place free: the label shows the waiting text and
    // the button is disabled.
    showDevices({}, true);
    setWindowTitle(TVCLaboratoryManage::instance()->getLabString(TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT,
                                                                 QStringLiteral("title")));
    // Closing the window deletes it, so whoever keeps a pointer to it needs one that notices, such
    // as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // DialogInfo(820, 600, 5, 11), as the laboratory.
    resize(820, 600);
}

TVCRemoteChatView::~TVCRemoteChatView()
{
    tvc_remote_chat_log(QStringLiteral("remote chat view released"));
}

// With A joined, no free place and B refused, the label gets three lines: B refused, A joined, and
// the text for closed. With nobody joined, freePlace changes nothing.
void TVCRemoteChatView::showDevices(const QStringList &joined, bool freePlace, const QString &refused)
{
    // The addresses stand beside the texts, never inside them.
    QStringList parts;
    if (!refused.isEmpty())
        parts << tr("laboratory.remotechat.devices.refused") + QLatin1Char(' ') + refused;
    if (joined.isEmpty()) {
        parts << tr("laboratory.remotechat.devices.waiting");
    } else {
        parts << tr("laboratory.remotechat.devices.joined") + QLatin1Char(' ') + joined.join(QStringLiteral(", "));
        parts << (freePlace ? tr("laboratory.remotechat.devices.onemore") : tr("laboratory.remotechat.devices.closed"));
    }
    const QString text = parts.join(QLatin1Char('\n'));
    devicesLabel->setText(text);
    // While nobody has joined or a place is still free, there is nothing to allow.
    addDeviceButton->setEnabled(!joined.isEmpty() && !freePlace);
}

void TVCRemoteChatView::openUrl(const QString &url)
{
    tvc::browser::Params params;
    params.url(url).initBkgColor(QColor(17, 17, 17, 255)).showAtLoadEnded(true);
    tvc::browser::BrowserWidget *browser = tvc::browser::newBrowserWidget(params, [](int) {});
    if (!browser)
        return; // the view opens empty
    m_browser = browser;
    verticalLayout_2->addWidget(browser);
}
