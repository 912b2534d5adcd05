#include "TVCAboutView.h"

#include "frontkit.h"
#include "tvc-version.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TVCAboutView::TVCAboutView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCAboutView"));
    setWindowTitle(QString());
    setResizeEnabled(false);
    dpiHelper.setFixedSize(this, QSize(342, 360));
    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    auto *logo = new QLabel(area);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(QIcon(QStringLiteral(":/images/img-about-logo.svg")).pixmap(QSize(80, 80)));
    auto *logoInfo = new QLabel(area);
    logoInfo->setObjectName(QStringLiteral("logoInfoLabel"));
    logoInfo->setAlignment(Qt::AlignCenter);
    logoInfo->setText(QStringLiteral("TalvoCast"));
    auto *version = new QLabel(area);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setAlignment(Qt::AlignCenter);
    version->setText(QString::asprintf("%s %s", tr("main.about.text.currentversion").toUtf8().constData(),
                                       tvc_version_text()));
    auto *check = new QPushButton(tr("MainFrame.SideBar.Help.checkUpdate"), area);
    check->setObjectName(QStringLiteral("checkUpdateButton"));
    // Read once: no update may start while an output runs.
    check->setEnabled(!tvc_is_output_actived());
    auto *right = new QLabel(QStringLiteral("Copyright \u00a9 Talvo Corp. All rights reserved."), area);
    right->setObjectName(QStringLiteral("rightLabel"));
    right->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addWidget(logoInfo);
    layout->addWidget(version);
    layout->addWidget(check, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(right);
    connect(check, &QPushButton::clicked, this, &TVCAboutView::on_checkUpdateButton_clicked);
}

void TVCAboutView::on_checkUpdateButton_clicked()
{
    accept();
}
