/*
 * Asks the update service whether another version is on offer, shows the offer, arranges the
 * launcher's restart at exit and reports what became of an earlier update. Both requests look
 * synchronous to the caller: a local event loop runs until the reply handler quits it, so other
 * events are still handled meanwhile. Results come back through reference parameters, which keep
 * the caller's values where a path does not write them. The two note functions read a small ini
 * file, log it and delete it, so that each note is reported once.
 */
#include "TVCUpdateCheck.h"

#include "TVCMainWindow.h"
#include "TVCLauncherHandle.h"
#include "TVCUpdateView.h"
#include "account-helpers.h"
#include "account-urls.h"
#include "channel-data.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "paths.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>
#include <QVersionNumber>

namespace {

const char *kModule = "main/update";
// Sent with both requests, and compared with the platform in the latest-version reply.
const QString kPlatformType = QStringLiteral("WIN64");

// Dotted numbers only ("3.0.1"); anything else gives a null version.
QVersionNumber parseDotted(const QString &text)
{
    // Empty parts are kept by the split, so "3..1" fails on its middle part instead of passing as
    // 3.1.
    const QStringList parts = text.split(QLatin1Char('.'));
    QVector<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        // The digit test catches what toInt() would accept, such as "+3". In "3.0.1-beta" the last
        // part "1-beta" fails the conversion, and the whole text gives a null version.
        if (!ok || number < 0 || part.isEmpty() || !part.at(0).isDigit())
            return QVersionNumber();
        numbers.append(number);
    }
    return QVersionNumber(numbers);
}

// Turns a successful reply into a result: 1 for no update, 17 for an update on offer. A body that
// is not JSON leaves result and the other outputs as the caller set them. The link and the forced
// flag are written only along with 17, while version is filled in for 1 as well.
void readVersionReply(const QByteArray &body, int &result, bool &forced, QString &version, QString &fileUrl,
                      QString &updateInfoUrl)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        tvc_error(false, kModule, __FILE__, __LINE__, 2,
                  "UPDATE STATUS: request update appversion api failed, json parse failed, reason: [%s][%s]",
                  error.errorString().toUtf8().constData(), body.constData());
        return;
    }
    // A body holding an array gives an empty object here, so the version is empty and the reply
    // counts as no update.
    const QJsonObject offer = document.object();
    const QString current = tvc::update::programVersion();
    version = offer.value(QStringLiteral("version")).toString();
    // An offer below the running version is no update either: it would install a downgrade.
    if (version.isEmpty() || version == current || tvc::update::isOlderVersion(version, current)) {
        // With 3.1.0 running, an offer of 3.1.0 or 3.0.9 ends here, and 3.1.1 goes on. An offer of
        // 3.1 also ends here, as QVersionNumber ranks a shorter version below a longer one with
        // the same start. Text that is not dotted numbers cannot be ranked and goes on as an
        // update.
        result = 1;
        tvc_info(false, kModule, __FILE__, __LINE__, 2,
                 "UPDATE STATUS: request update appversion api version: %s, software version: %s",
                 version.toUtf8().constData(), current.toUtf8().constData());
        return;
    }
    result = 17;
    // Anything but exactly "FORCE", a missing field included, makes the update optional.
    forced = offer.value(QStringLiteral("updateType")).toString() == QLatin1String("FORCE");
    fileUrl = offer.value(QStringLiteral("fileUrl")).toString();
    updateInfoUrl = tvc::update::chooseInfoUrl(offer.value(QStringLiteral("updateInfoUrlList")).toObject().toVariantMap(),
                                               tvc_talvo_get_locale());
    tvc_info(false, kModule, __FILE__, __LINE__, 4,
             "UPDATE STATUS: update available, isForceUpdate: %s, version: %s, fileUrl: %s, updateInfoUrl: %s",
             forced ? "true" : "false", version.toUtf8().constData(), fileUrl.toUtf8().constData(),
             updateInfoUrl.toUtf8().constData());
}

} // namespace

namespace tvc::update {

QString programVersion()
{
    const QVersionNumber full = QVersionNumber::fromString(QString::fromLatin1(tvc_version_text()));
    return QStringLiteral("%1.%2.%3").arg(full.majorVersion()).arg(full.minorVersion()).arg(full.microVersion());
}

bool isOlderVersion(const QString &offered, const QString &current)
{
    const QVersionNumber a = parseDotted(offered);
    const QVersionNumber b = parseDotted(current);
    // Compared number by number, so 3.9.0 is older than 3.10.0, which a text comparison would
    // reverse. If either side is not plain dotted numbers the answer is false, meaning "not known
    // to be older".
    return !a.isNull() && !b.isNull() && QVersionNumber::compare(a, b) < 0;
}

QString chooseInfoUrl(const QVariantMap &urls, const QString &locale)
{
    // Only the exact locale "ko-KR" selects the "kr" entry; other locales read "en". An entry that
    // is missing gives an empty string.
    return urls.value(locale == QLatin1String("ko-KR") ? QStringLiteral("kr") : QStringLiteral("en")).toString();
}

} // namespace tvc::update

// Blocks until the reply has been handled. Returns -1 without an address, 1 for no update, 17 for
// an offer and 2 for a request or reply that failed; the output parameters describe an update only
// with 17.
int tvc_update_check_app_version(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "UPDATE STATUS: check update appversion api request start");
    // The failure value stands from the start, so the handlers below change it only when they have
    // a real answer.
    int result = 2;
    const QString address = tvc_account_url("APP_UPDATE_URL_ACT");
    if (address.isEmpty()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "UPDATE STATUS: no update address in the service settings");
        return -1;
    }
    // The handlers capture this function's locals by reference, so the function stays in exec()
    // until one of them has run. The loop is also the request's receiver.
    QEventLoop loop;
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(address), tvc_account_gateway_key())
        .urlParam(QStringLiteral("platformType"), kPlatformType)
        .urlParam(QStringLiteral("version"), tvc::update::programVersion())
        .withLog(QString())
        .jsonContentType()
        .workInMainThread()
        .receiver(&loop)
        .okResult([&](const tvc::http::Reply &reply) {
            readVersionReply(reply.data(), result, forced, version, fileUrl, updateInfoUrl);
            // Each way through the handlers has to reach a quit(), or exec() below would not
            // return.
            loop.quit();
        })
        .failResult([&](const tvc::http::Reply &reply) {
            QVariant code;
            tvc_json_bytes_find_value(reply.data(), QStringLiteral("code"), code);
            // A 404 alone may just be a wrong address. Only together with code 1002 in the body
            // does it mean no update; other failures are logged and leave the result at 2.
            if (reply.statusCode() == 404 && code.toInt() == 1002) {
                result = 1;
                tvc_info(false, kModule, __FILE__, __LINE__, 0,
                         "UPDATE STATUS: request appversion api no update available");
            } else {
                tvc_error(false, kModule, __FILE__, __LINE__, 1,
                          "UPDATE STATUS: request update appversion api failed, status code: %d", reply.statusCode());
            }
            loop.quit();
        });
    tvc::http::request(request);
    loop.exec();
    return result;
}

// Fetches the information page of the latest version, whichever version is running. Without an
// address, or when the request, the parsing or the platform check fails, updateInfoUrl keeps the
// caller's value, so the caller should set it beforehand.
void tvc_update_get_latest_info(QString &updateInfoUrl)
{
    const QString address = tvc_account_url("LASTEST_UPDATE_URL_ACT");
    if (address.isEmpty()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "no latest version address in the service settings");
        return;
    }
    QEventLoop loop;
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(address), tvc_account_gateway_key())
        .urlParam(QStringLiteral("platformType"), kPlatformType)
        .withLog(QString())
        .workInMainThread()
        .receiver(&loop)
        .okResult([&](const tvc::http::Reply &reply) {
            if (reply.statusCode() != 200) {
                tvc_error(false, kModule, __FILE__, __LINE__, 1, "request LatestAppversion api failed, status code: %d",
                          reply.statusCode());
                // This early return needs its own quit(), because it skips the one at the end of
                // the handler.
                loop.quit();
                return;
            }
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(reply.data(), &error);
            if (error.error != QJsonParseError::NoError) {
                tvc_error(false, kModule, __FILE__, __LINE__, 1,
                          "request Latest Appversion api failed, json parse failed, reason: %s",
                          error.errorString().toUtf8().constData());
            } else if (document.isObject()) {
                const QJsonObject info = document.object();
                const QString platform = info.value(QStringLiteral("platformType")).toString();
                // The link is taken only from an entry for the platform that was asked for. A
                // missing platformType reads as an empty string and is refused as well.
                if (platform == kPlatformType)
                    updateInfoUrl = tvc::update::chooseInfoUrl(
                        info.value(QStringLiteral("updateInfoUrlList")).toObject().toVariantMap(),
                        tvc_talvo_get_locale());
                else
                    tvc_error(false, kModule, __FILE__, __LINE__, 2,
                              "Latest Appversion info error, platformType not matched, request platformType: %s, "
                              "response platformType: %s",
                              kPlatformType.toUtf8().constData(), platform.toUtf8().constData());
            }
            loop.quit();
        })
        .failResult([&](const tvc::http::Reply &reply) {
            tvc_error(false, kModule, __FILE__, __LINE__, 1, "update failed, reason: %s",
                      reply.errors().toUtf8().constData());
            loop.quit();
        });
    tvc::http::request(request);
    loop.exec();
}

// Only registers the restart; the launcher is started from the callback during application
// teardown.
void tvc_update_start_on_exit(bool withUpdate)
{
    QStringList arguments;
    if (withUpdate) {
        // The main window's values are read now and copied into the callback, which therefore does
        // not need the window at exit. Without a main window the file and version arguments are
        // still passed, with nothing after their prefixes.
        TVCMainWindow *main = TVCMainWindow::Get();
        using namespace shared_values;
        arguments << k_launcher_command_update_file + (main ? main->getUpdateFileUrl() : QString())
                  << k_launcher_command_update_version + (main ? main->getUpdateVersion() : QString())
                  << k_launcher_command_update_gcc + tvc_get_gcc_data();
    }
    tvc_qapp_deconstruct_add_cb([withUpdate, arguments]() { TVCLauncherHandle::restartLauncherApp(withUpdate, arguments); });
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "launcher restart registered at exit (update %d)",
             withUpdate ? 1 : 0);
}

bool tvc_update_show_view(bool flag, bool forced, const QString &version, const QString &fileUrl,
                          const QString &updateInfoUrl, QWidget *parent)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "UPDATE STATUS: show update view");
    TVCUpdateView view(flag, forced, version, fileUrl, updateInfoUrl, parent);
    // Runs the dialog modally and returns once it is closed. Any ending other than acceptance
    // gives false.
    return view.exec() == QDialog::Accepted;
}

// Reports an update that was not installed. True means that a note was found, read and removed.
bool tvc_update_take_refused_note(QString &version, QString &reason)
{
    const QString path = tvc_get_talvo_subpath(QStringLiteral("updateRefused.ini"));
    if (!QFileInfo::exists(path))
        return false;
    {
        // The inner block ends the QSettings object before the file is deleted, so nothing still
        // refers to the path by then.
        QSettings note(path, QSettings::IniFormat);
        version = note.value(QStringLiteral("refused/version")).toString();
        // A note without a reason is an earlier launcher's: it wrote one only for a signature.
        reason = note.value(QStringLiteral("refused/reason")).toString();
        // The default wording for an empty reason goes only into the log; the caller receives the
        // empty string and has to choose its own text.
        tvc_warn(false, kModule, __FILE__, __LINE__, 3, "UPDATE STATUS: the update to version %s was not installed: %s",
                 version.toUtf8().constData(),
                 reason.isEmpty() ? "it is not signed by its maker" : reason.toUtf8().constData());
    }
    if (!QFile::remove(path)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "UPDATE STATUS: the refused note cannot be removed");
        // The outputs are already filled in at this point, so the caller has to go by the return
        // value and not by whether version is empty.
        return false;
    }
    return true;
}

// Works like tvc_update_take_refused_note(), but for a new version that was installed and then
// failed.
bool tvc_update_take_restored_note(QString &failedVersion, QString &restoredVersion, QString &reason,
                                   bool &earlierKept)
{
    const QString path = tvc_get_talvo_subpath(QStringLiteral("updateRestored.ini"));
    if (!QFileInfo::exists(path))
        return false;
    {
        QSettings note(path, QSettings::IniFormat);
        failedVersion = note.value(QStringLiteral("restored/failedVersion")).toString();
        restoredVersion = note.value(QStringLiteral("restored/restoredVersion")).toString();
        reason = note.value(QStringLiteral("restored/reason")).toString();
        // A note without this key reads as true, meaning the earlier version was kept.
        earlierKept = note.value(QStringLiteral("restored/earlierKept"), true).toBool();
        // Chooses the log wording. With failedVersion 3.2.0, restoredVersion 3.1.0, exitCode 5 and
        // no reason, it says that 3.2.0 ended before it started (code 5) and 3.1.0 was put back. A
        // reason selects the second text, and earlierKept = false the third, which names no
        // restored version.
        if (earlierKept && reason.isEmpty())
            tvc_warn(false, kModule, __FILE__, __LINE__, 3,
                     "UPDATE STATUS: the new version %s ended before it started (code %d); %s was put back",
                     failedVersion.toUtf8().constData(), note.value(QStringLiteral("restored/exitCode")).toInt(),
                     restoredVersion.toUtf8().constData());
        else if (earlierKept)
            tvc_warn(false, kModule, __FILE__, __LINE__, 4,
                     "UPDATE STATUS: the new version %s failed: %s (code %d); %s was put back",
                     failedVersion.toUtf8().constData(), reason.toUtf8().constData(),
                     note.value(QStringLiteral("restored/exitCode")).toInt(), restoredVersion.toUtf8().constData());
        else
            tvc_warn(false, kModule, __FILE__, __LINE__, 3,
                     "UPDATE STATUS: the version %s failed (code %d, %s)", failedVersion.toUtf8().constData(),
                     note.value(QStringLiteral("restored/exitCode")).toInt(), reason.toUtf8().constData());
    }
    // Shown once: a note that cannot be removed is not shown at every start.
    if (!QFile::remove(path)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "UPDATE STATUS: the restored note cannot be removed");
        return false;
    }
    return true;
}
