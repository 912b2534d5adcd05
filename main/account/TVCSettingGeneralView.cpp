#include "TVCSettingGeneralView.h"

#include "frontkit.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

TVCSettingGeneralView::TVCSettingGeneralView(QWidget *parent, TVCDpiHelper) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *logout = new QPushButton(tr("Basic.MainMenu.File.Logout"), this);
    logout->setObjectName(QStringLiteral("pushButton_logout"));
    auto *remove = new QPushButton(tr("setting.account.button.signout"), this);
    remove->setObjectName(QStringLiteral("pushButton_del_account"));
    layout->addWidget(logout);
    layout->addWidget(remove);
    connect(logout, &QPushButton::clicked, this, &TVCSettingGeneralView::on_pushButton_logout_clicked);
    connect(remove, &QPushButton::clicked, this, &TVCSettingGeneralView::on_pushButton_del_account_clicked);
}

// least form until the account page lands: no question is asked before the dialog ends.
void TVCSettingGeneralView::on_pushButton_logout_clicked()
{
    endSettings(3);
}

void TVCSettingGeneralView::on_pushButton_del_account_clicked()
{
    endSettings(4);
}

void TVCSettingGeneralView::endSettings(int code)
{
    if (auto *dialog = qobject_cast<QDialog *>(tvc_get_toplevel_view(this)))
        dialog->done(code);
}
