#include "TVCRemoteChatView.h"

#include "TVCLaboratoryManage.h"
#include "TVCRemoteChatManage.h"
#include "TVCThemeManager.h"
#include "frontkit-callbacks.h"
#include "libwebview.h"

#include <QFrame>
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
    layout->addWidget(cefBackView);
    setWindowTitle(TVCLaboratoryManage::instance()->getLabString(TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT,
                                                                 QStringLiteral("title")));
    setAttribute(Qt::WA_DeleteOnClose);
    // DialogInfo(820, 600, 5, 11), as the laboratory.
    resize(820, 600);
}

TVCRemoteChatView::~TVCRemoteChatView()
{
    tvc_remote_chat_log(QStringLiteral("remote chat view released"));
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
