#include "startup-state.h"

#include <QRegularExpression>

#include <utility>

namespace {

std::function<void(const QString &)> &failureAlert()
{
    static std::function<void(const QString &)> alert;
    return alert;
}

} // namespace

StartupState &startupState()
{
    static StartupState state;
    return state;
}

QString FilterSessionArguments(const QString &text, bool unfiltered)
{
    if (unfiltered)
        return text;
    static const QRegularExpression sessionValue(QStringLiteral(
        "(--log-talvo-session=|--log-talvo-sub-session=|--log-restarted-talvo-session=|--log-process-ids=)[^\\s\"']*"));
    QString filtered = text;
    filtered.replace(sessionValue, QStringLiteral("\\1***"));
    return filtered;
}

QString FilterSessionArguments(const QString &text)
{
    return FilterSessionArguments(text, startupOptions().unfilteredLog);
}

void ShowStartupFailureAlert(const QString &detail)
{
    if (failureAlert())
        failureAlert()(detail);
}

void SetStartupFailureAlert(std::function<void(const QString &detail)> alert)
{
    failureAlert() = std::move(alert);
}
