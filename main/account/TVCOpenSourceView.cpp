/*
 * Builds a fixed-size dialog that shows the licence page in a browser widget above a confirm
 * button. The page's address is looked up while the dialog is being built; a missing entry or a
 * failed browser leaves the page area empty, and the dialog can still be confirmed.
 */
#include "TVCOpenSourceView.h"

#include "BrowserWidget.h"
#include "TVCVarnoData.h"
#include "libwebview.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVCOpenSourceView::TVCOpenSourceView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCOpenSourceView"));
    setWindowTitle(QString());
    setResizeEnabled(false);
    dpiHelper.setFixedSize(this, QSize(720, 458));
    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    auto *title = new QLabel(tr("Basic.MainMenu.Help.OpenSourceLicense"), area);
    title->setObjectName(QStringLiteral("topTitleLabel"));
    auto *back = new QWidget(area);
    back->setObjectName(QStringLiteral("cefBackView"));
    auto *backLayout = new QVBoxLayout(back);
    backLayout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(area);
    line->setObjectName(QStringLiteral("lineView"));
    line->setFixedHeight(1);
    auto *confirm = new QPushButton(tr("Confirm"), area);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    layout->addWidget(title);
    layout->addWidget(back, 1);
    layout->addWidget(line);
    layout->addWidget(confirm, 0, Qt::AlignHCenter);

    const QMap<QString, QString> &licences = TVCVarnoData::instance()->getOpenSourceLicense();
    // The lookup takes this exact key and falls back on no other entry; without it m_url stays
    // empty and no browser is created.
    const auto it = licences.constFind(QStringLiteral("v2.1.2"));
    if (it != licences.constEnd()) {
        m_url = it.value();
        // The dark tone is given twice, as 17, 17, 17 and as #111111 (hexadecimal 11 is 17), so
        // that widget and page backgrounds match.
        m_browser = tvc::browser::newBrowserWidget(tvc::browser::Params()
                                                       .url(m_url)
                                                       .initBkgColor(QColor(17, 17, 17))
                                                       .css(QStringLiteral("html, body { background-color: #111111; }"))
                                                       .showAtLoadEnded(true),
                                                   nullptr);
        // Created without a parent; adding it to the layout makes cefBackView its parent and
        // owner.
        if (m_browser)
            backLayout->addWidget(m_browser);
    }
    connect(confirm, &QPushButton::clicked, this, &TVCOpenSourceView::on_confirmButton_clicked);
}

void TVCOpenSourceView::on_confirmButton_clicked()
{
    accept();
}
