#include "TVCTwitterLoginInfo.h"

TVCTwitterLoginInfo *twitterLoginInfo()
{
    static TVCTwitterLoginInfo info;
    return &info;
}

QString TVCTwitterLoginInfo::name() const
{
    return QString::fromUtf8("Twitter");
}

QString TVCTwitterLoginInfo::icon(int kind) const
{
    return kind == 1 ? QStringLiteral(":/images/login-twitter.svg") : QString();
}

bool TVCTwitterLoginInfo::loginWithAccount(QJsonObject &, UseFor, QWidget *) const
{
    return false;
}
