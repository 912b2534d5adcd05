#include "TVCUpdateView.h"

#include "BrowserWidget.h"
#include "account-keyboard.h"
#include "libwebview.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *kModule = "main/update";
}

TVCUpdateView::TVCUpdateView(bool flag, bool forced, const QString &version, const QString &fileUrl,
                             const QString &updateInfoUrl, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_flag(flag), m_forced(forced), m_version(version), m_fileUrl(fileUrl),
      m_updateInfoUrl(updateInfoUrl)
{
    setObjectName(QStringLiteral("TVCUpdateView"));
    setWindowTitle(QString());
    dpiHelper.setFixedSize(this, QSize(720, 486));
    dpiHelper.setCss(this, {TVCThemeManager::TVCUpdateView});
    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontaToplLayout"));
    top->setContentsMargins(40, 40, 40, 0);
    auto *description = new QLabel(tr("update.toptip.advise.text"), area);
    description->setObjectName(QStringLiteral("updateTopDescription"));
    description->setFixedHeight(60);
    description->setWordWrap(true);
    top->addWidget(description);
    layout->addLayout(top);
    layout->addSpacing(10);

    auto *middle = new QHBoxLayout;
    middle->setObjectName(QStringLiteral("horizontalMiddleLayout"));
    middle->addSpacing(25);
    m_browser = tvc::browser::newBrowserWidget(tvc::browser::Params()
                                                   .url(updateInfoUrl)
                                                   .initBkgColor(QColor(17, 17, 17))
                                                   .css(QStringLiteral("html, body { background-color: #111111; }"))
                                                   .showAtLoadEnded(true),
                                               nullptr);
    if (m_browser)
        middle->addWidget(m_browser, 1);
    else
        middle->addStretch(1);
    middle->addSpacing(25);
    layout->addLayout(middle, 1);
    layout->addSpacing(10);

    auto *line = new QFrame(area);
    line->setObjectName(QStringLiteral("lineView"));
    line->setFixedHeight(1);
    layout->addWidget(line);
    layout->addSpacing(10);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalBottomLayout"));
    bottom->setContentsMargins(0, 0, 0, 20);
    bottom->setSpacing(10);
    auto *next = new QPushButton(tr("update.bottom.next.button.text"), area);
    next->setObjectName(QStringLiteral("nextUpdateBtn"));
    next->setFixedSize(170, 40);
    auto *now = new QPushButton(tr("update.bottom.force.button.text"), area);
    now->setObjectName(QStringLiteral("nowUpdateBtn"));
    now->setFixedSize(170, 40);
    bottom->addStretch(1);
    bottom->addWidget(next);
    bottom->addWidget(now);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    if (forced) {
        bottom->removeWidget(next);
        next->hide();
        description->setText(tr("update.toptip.force.text"));
        now->setText(tr("Confirm"));
    }
    connect(next, &QPushButton::clicked, this, &TVCUpdateView::on_nextUpdateBtn_clicked);
    connect(now, &QPushButton::clicked, this, &TVCUpdateView::on_nowUpdateBtn_clicked);
    // The main frame lies above this folder: its signal is found by name.
    if (parent && parent->inherits("TVCMainView"))
        connect(parent, SIGNAL(isshowSignal(bool)), this, SLOT(isShowMainView(bool)));
}

void TVCUpdateView::on_nextUpdateBtn_clicked()
{
    tvc_ui_step(false, kModule, " TVCUpdateView NextUpdate Button", "Click", __FILE__, __LINE__);
    reject();
}

void TVCUpdateView::on_nowUpdateBtn_clicked()
{
    tvc_ui_step(false, kModule, " TVCUpdateView NowUpdate Button", "Click", __FILE__, __LINE__);
    accept();
}

void TVCUpdateView::isShowMainView(bool isShow)
{
    setVisible(isShow);
}

void TVCUpdateView::showEvent(QShowEvent *event)
{
    if (parentWidget() && !parentWidget()->isVisible())
        hide();
    TVCDialogView::showEvent(event);
}

void TVCUpdateView::closeEvent(QCloseEvent *event)
{
    if (tvc_alt_f4_held_down()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}

bool TVCUpdateView::isInCustomControl(QWidget *widget) const
{
    for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w == m_browser)
            return true;
    }
    return TVCDialogView::isInCustomControl(widget);
}
