/*
 * Posts a run's usage event as JSON and fetches the region label that the event carries. Both
 * requests are answered through the event loop, so the label is empty until its reply has been
 * handled, and an event built before then carries an empty one; getVarnoString should therefore be
 * called well ahead of the first report. Label and request state live in one object shared by the
 * getter, its reply handler and the reset. At the end of a run getSetupResult picks the step,
 * sendAnalog posts it and sendSetupResult runs a loop of its own for the answer.
 */
#include "SetupStatistics.h"

#include "CommonFunctions.h"
#include "ServiceEnvironment.h"
#include "TVCHmacNetworkReplyBuilder.h"
#include "TVCHttpHelper.h"

#include <tvc-version.h>

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

namespace CommonFunctions {

namespace {

const int kRequestTimeoutMs = 15000;

struct VarnoState {
    QString label;
    // Set before the address is even checked and not cleared by a failure, so a missing address or
    // a failed request is not tried again until resetVarnoString.
    bool started = false;
};

// Returned by reference so that all users change the same object. There is no lock: keep its use
// to one thread.
VarnoState &varno()
{
    static VarnoState state;
    return state;
}

void info(const QString &text)
{
    writeLog(QStringLiteral("INFO"), text);
}

// The machine's facts; the types are those the event carries.
QVariantMap systemFacts()
{
    return {{QStringLiteral("hashMac"), CommonFunctions::getHashMac()},
            {QStringLiteral("ver"), CommonFunctions::getCurrentVersion()},
            {QStringLiteral("envCpu"), CommonFunctions::getCpuName()},
            {QStringLiteral("envGpu"), CommonFunctions::getGpuNames()},
            {QStringLiteral("envMem"), CommonFunctions::getMemorySize()}};
}

} // namespace

QVariantMap getAnalogCommonFields()
{
    QVariantMap fields = systemFacts();
    const QLocale system = QLocale::system();
    fields.insert(QStringLiteral("winLanguage"), QLocale::languageToString(system.language()));
    fields.insert(QStringLiteral("winLocation"), QLocale::countryToString(system.country()));
    // If nobody has asked for the label yet, this call starts the request and the field stays
    // empty in this event.
    fields.insert(QStringLiteral("varno"), getVarnoString().toUpper());
    fields.insert(QStringLiteral("successFail"), true);
    fields.insert(QStringLiteral("envWinVer"), QSysInfo::productVersion());
    // Milliseconds, not seconds.
    fields.insert(QStringLiteral("unixTime"), QDateTime::currentMSecsSinceEpoch());
    return fields;
}

QByteArray mapToJson(const QVariantMap &map)
{
    const QJsonDocument document = QJsonDocument::fromVariant(map);
    return document.isNull() ? QByteArray() : document.toJson(QJsonDocument::Indented);
}

bool sendAnalog(const QString &stepValue, const QString &stepKey, const std::function<void()> &done)
{
    // Built before the configuration is checked, so even an event that is not sent can start the
    // region request. The step goes in last and would replace a common field of the same name.
    QVariantMap event = getAnalogCommonFields();
    event.insert(stepKey, stepValue);
    const QString url = getAnalogUrl(QStringLiteral("/talvopc/installapp"));
    if (url.isEmpty() || getGatewayKey().isEmpty()) {
        info(QStringLiteral("send analog not configured, step :%1").arg(stepValue));
        return false;
    }
    info(QStringLiteral(" send analog :%1 step :%2").arg(url, stepValue));
    const QByteArray body = mapToJson(event);
    info(QString::fromUtf8(body));

    TVCHmacNetworkReplyBuilder builder(url, 1);
    builder.setBody(body).setContentType(QStringLiteral("application/json"));
    // Each handler holds its own copy of done, since the reply may come after this function has
    // returned.
    TVCHttpHelper::connectFinished(
        builder.post(), nullptr,
        [done](QNetworkReply *, int, const QByteArray &, void *) {
            info(QStringLiteral("send analog ok"));
            if (done)
                done();
        },
        [done](QNetworkReply *, int status, const QByteArray &data, QNetworkReply::NetworkError error, void *) {
            info(QStringLiteral("send analog error, code: %1, error: %2,data : %3")
                     .arg(status)
                     .arg(static_cast<int>(error))
                     .arg(QString::fromUtf8(data)));
            if (done)
                done();
        },
        {}, nullptr, kRequestTimeoutMs);
    return true;
}

QString getVarnoString()
{
    VarnoState &state = varno();
    // An empty label with started set means that the request is still running, failed or could not
    // be made.
    if (!state.label.isEmpty() || state.started)
        return state.label;
    state.started = true;
    const QString base = getConnectionsUrl();
    if (base.isEmpty()) {
        info(QStringLiteral("varno string not configured"));
        return state.label;
    }
    const QString url = base + QStringLiteral("&appVersion=") + QString::fromLatin1(tvc_version_text());
    TVCHttpHelper::connectFinished(
        TVCNetworkReplyBuilder(url).get(), nullptr,
        [](QNetworkReply *, int, const QByteArray &body, void *) {
            const QString address = readJsonPath(body, QStringLiteral("connection/apis/url")).toString();
            varno().label = address.section(QRegularExpression(QStringLiteral("(?://)|(?:\\.)")), 1, 1);
            info(QStringLiteral("varno string:") + varno().label);
        },
        [](QNetworkReply *, int, const QByteArray &body, QNetworkReply::NetworkError, void *) {
            info(QStringLiteral("varno string get error"));
            info(QString::fromUtf8(body));
        },
        {}, nullptr, kRequestTimeoutMs);
    return state.label;
}

void resetVarnoString()
{
    varno() = VarnoState();
}

QPair<QString, QString> getSetupResult(int exitCode, int mode, const QString &installedVersion)
{
    // Every code but 0 counts as canceled, so a failed run is reported like one the user closed.
    const QString status = exitCode == 0 ? QStringLiteral("finished") : QStringLiteral("canceled");
    if (mode == 1)
        return {status, QStringLiteral("uninstallStep")};
    // Code 0 over version "1.2" gives ("finished", "updateStep"); code 1 over the same version
    // falls through to ("canceled", "installStep").
    if (exitCode == 0 && !installedVersion.isEmpty())
        return {status, QStringLiteral("updateStep")};
    return {status, QStringLiteral("installStep")};
}

void sendSetupResult(int exitCode, int mode, const QString &installedVersion)
{
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    const auto result = getSetupResult(exitCode, mode, installedVersion);
    // The wait ends when the report has left (answered or failed); nothing sent, nothing to wait for.
    bool finished = false;
    if (!sendAnalog(result.first, result.second, [&loop, &finished] {
            finished = true;
            loop.quit();
        }))
        return;
    // A quit before exec has no effect, so if the callback had already run, this loop would wait
    // for the timer for nothing.
    if (!finished)
        loop.exec();
}

} // namespace CommonFunctions
