#include "TVCAPIAfreecaTV.h"

#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "app-state.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegExp>
#include <QTextDocument>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";

TVCPlatformAfreecaTV *platform()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getPlatformAfreecaTV() : nullptr;
}

// ---- the scraper's steps

QString matchFirst(const QString &text, const QString &pattern)
{
    QRegExp rx(pattern);
    rx.setMinimal(true);
    return rx.indexIn(text) >= 0 ? rx.cap(0) : QString();
}

QString getAttributeValue(const QString &element, const QString &name)
{
    const QString prefix = name + QStringLiteral("=\"");
    QRegExp rx(QRegExp::escape(prefix) + QStringLiteral("[^\"]+"));
    return rx.indexIn(element) >= 0 ? rx.cap(0).mid(prefix.size()) : QString();
}

// The start tag from the name attribute up to the first ">" after it.
QString elementOf(const QString &page, const QString &formName)
{
    return matchFirst(page, QStringLiteral("name=\"%1\"([\\s\\S]*)>").arg(QRegExp::escape(formName)));
}

bool isLabelOn(const QString &page, const QString &element)
{
    const QString id = getAttributeValue(element, QStringLiteral("id"));
    if (id.isEmpty())
        return false;
    const QString label = matchFirst(page, QStringLiteral("label[ ]*for=\"%1\"([\\s\\S]*)>").arg(QRegExp::escape(id)));
    return label.contains(QLatin1String("class=\"on\""));
}

QString getInnerText(const QString &fragment)
{
    const QStringList parts = fragment.split(QLatin1Char('>'));
    return parts.size() >= 2 ? parts.at(1).split(QLatin1Char('<')).first() : QString();
}

QString getQuotedValue(const QString &fragment)
{
    const QStringList parts = fragment.split(QLatin1Char('\''));
    return parts.size() >= 2 ? parts.at(1) : QString();
}

QString getSelectedOptionValue(const QString &select)
{
    QString value;
    for (const QString &piece : select.split(QStringLiteral("/option")))
        if (piece.contains(QLatin1String("selected")))
            value = getAttributeValue(piece, QStringLiteral("value"));
    return value;
}

QString htmlToPlainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString valueOf(const QString &page, const char *formName)
{
    return getAttributeValue(elementOf(page, QLatin1String(formName)), QStringLiteral("value"));
}

QList<AfreecaTVCategory> readCategoryArray(const QJsonArray &array)
{
    QList<AfreecaTVCategory> list;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        AfreecaTVCategory category;
        category.cateName = object.value(QStringLiteral("cate_name")).toString();
        category.cateNo = object.value(QStringLiteral("cate_no")).toString();
        category.uccCate = object.value(QStringLiteral("ucc_cate")).toString();
        category.display = object.value(QStringLiteral("display")).toString();
        const QJsonArray children = object.value(QStringLiteral("child")).toArray();
        if (!children.isEmpty())
            category.children = readCategoryArray(children);
        list.append(category);
    }
    return list;
}

bool findPath(const QList<AfreecaTVCategory> &nodes, const QString &number, QStringList &path)
{
    for (const AfreecaTVCategory &node : nodes) {
        path.append(node.cateName);
        if (node.cateNo == number)
            return true;
        if (!node.children.isEmpty() && findPath(node.children, number, path))
            return true;
        path.removeLast();
    }
    return false;
}

// ---- the requests' common set-up

tvc::http::Request baseRequest(const QString &url, const QObject *receiver, bool fixedLanguage)
{
    // The program's default headers are left out: AfreecaTV sees what its own pages send.
    tvc::http::Request request(tvc::http::Exclude::DefaultRequestHeaders);
    TVCPlatformAfreecaTV *afreeca = platform();
    const QString cookie = afreeca ? afreeca->getChannelCookie() : QString();
    const bool english = tvc_is_match_current_language(QLocale::English);
    const QString language = english && !fixedLanguage ? tvc_get_current_accept_language()
                                                        : QString::fromLatin1(TVCAPIAfreecaTV::kFixedAcceptLanguage);
    request.url(QUrl(url))
        .method(tvc::http::Method::Get)
        .rawHeader(QStringLiteral("Accept-Language"), language)
        .onReceiverThread(receiver)
        .timeout(TALVO_NET_REQUEST_TIMEOUT);
    if (!cookie.isEmpty())
        request.rawHeader(QStringLiteral("Cookie"), cookie);
    return request;
}

void send(const tvc::http::Request &request, const QObject *receiver, const TVCAPIAfreecaTV::SuccessCallback &onSuccess,
          const TVCAPIAfreecaTV::FailureCallback &onFailure)
{
    // The library delivers on the main thread and drops the callbacks once the receiver is gone.
    const tvc::ObjectGuard guard = tvc_object_guard(receiver);
    request
        .okResult([onSuccess, guard](const tvc::http::Reply &reply) {
            if (onSuccess && !tvc_get_app_exiting() && tvc_object_is_valid(guard))
                onSuccess(reply.data());
        })
        .failResult([onFailure, guard](const tvc::http::Reply &reply) {
            if (onFailure && !tvc_get_app_exiting() && tvc_object_is_valid(guard))
                onFailure(reply.statusCode(), reply.data(), reply.error());
        });
    tvc::http::request(request);
}

// A request whose setting is empty fails as a request that reached nothing would.
bool configured(const QString &url, const char *setting, const QObject *receiver,
                const TVCAPIAfreecaTV::FailureCallback &onFailure)
{
    if (!url.isEmpty())
        return true;
    TVC_ERROR(kModule, "TVCAPIAfreecaTV: not configured: [Services] %s of services.ini is empty", setting);
    const QPointer<QObject> guard(const_cast<QObject *>(receiver));
    QMetaObject::invokeMethod(
        qApp,
        [guard, onFailure]() {
            if (guard && onFailure && !tvc_get_app_exiting())
                onFailure(0, QByteArray(), QNetworkReply::ProtocolUnknownError);
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace

const char *const TVCAPIAfreecaTV::kFixedAcceptLanguage = "ko;q=0.9,en;q=0.8,zh;q=0.7,ja;q=0.6";

AfreecaTVSettingsData AfreecaTVSettingsData::parse(const QString &page)
{
    AfreecaTVSettingsData data;
    data.work = valueOf(page, "work");
    data.category = valueOf(page, "frmCategory");
    data.isWait = valueOf(page, "is_wait");
    data.waitValue = valueOf(page, "frmWait");
    data.waitEnabled = data.waitValue == QLatin1String("Y");
    data.title = htmlToPlainText(valueOf(page, "frmTitle"));
    const struct {
        const char *name;
        bool &on;
        QString &value;
    } options[] = {{"frmTuneOut", data.tuneOutOn, data.tuneOut},
                   {"frmAdult", data.adultOn, data.adult},
                   {"frmHidden", data.hiddenOn, data.hidden}};
    for (const auto &option : options) {
        const QString element = elementOf(page, QLatin1String(option.name));
        option.on = isLabelOn(page, element);
        option.value = getAttributeValue(element, QStringLiteral("value"));
    }
    data.waitTime = getSelectedOptionValue(matchFirst(page, QStringLiteral("<select[ ]*name=\"frmWaitTime\"([\\s\\S]*)</select>")));
    data.viewer = valueOf(page, "frmViewer");
    data.waterMark = valueOf(page, "frmWaterMark");
    data.hashTags = getQuotedValue(matchFirst(page, QStringLiteral("var[ ]*szTags[ ]*=([\\s\\S]*);")));
    data.byeBye = getInnerText(matchFirst(page, QStringLiteral("name=\"frmByeBye\"([\\s\\S]*)</textarea>")));
    data.streamKey = htmlToPlainText(valueOf(page, "frmStreamKey"));
    data.serverUrl = getInnerText(matchFirst(page, QStringLiteral("((id=\"ServerUrl\"))([\\s\\S]*)(</p>)")));
    const QString access = elementOf(page, QStringLiteral("frmAccess"));
    data.accessOn = access.contains(QLatin1String("checked"));
    if (data.accessOn) {
        data.access = getAttributeValue(access, QStringLiteral("value"));
        data.accessCode = htmlToPlainText(valueOf(page, "frmAccessCode"));
    }
    return data;
}

QList<AfreecaTVCategory> tvc_afreecatv_read_categories(const QString &script)
{
    QString text = script.trimmed();
    text.remove(QRegExp(QStringLiteral("^var[ ]*szBroadCategory[ ]*=[ ]*")));
    text.remove(QRegExp(QStringLiteral(";*$")));
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isNull())
        return {};
    const QJsonArray array = document.object()
                                 .value(QStringLiteral("CHANNEL"))
                                 .toObject()
                                 .value(QStringLiteral("BROAD_CATEGORY"))
                                 .toArray();
    return readCategoryArray(array);
}

QString tvc_afreecatv_category_path(const QList<AfreecaTVCategory> &tree, const QString &categoryNo)
{
    QStringList path;
    return findPath(tree, categoryNo, path) ? path.join(QStringLiteral(" > ")) : QString();
}

void parseCategoryScript(const QString &text)
{
    const QList<AfreecaTVCategory> list = tvc_afreecatv_read_categories(text);
    TVCPlatformAfreecaTV *afreeca = platform();
    if (afreeca && !list.isEmpty())
        afreeca->categoryList = list;
}

QString getCategoryPath(const QString &categoryNo)
{
    TVCPlatformAfreecaTV *afreeca = platform();
    return afreeca ? tvc_afreecatv_category_path(afreeca->categoryList, categoryNo) : QString();
}

void TVCAPIAfreecaTV::requestUsersInfoAndChannel(const QObject *receiver, const SuccessCallback &onSuccess,
                                                 const FailureCallback &onFailure)
{
    TVC_INFO(kModule, "%s", "TVCAPIAfreecaTV::requestUsersInfoAndChannel start");
    const QString url = g_tvcAfreecaTVChannelInfo();
    if (configured(url, "AfreecaTvChannelInfoUrl", receiver, onFailure))
        send(baseRequest(url, receiver, false), receiver, onSuccess, onFailure);
}

void TVCAPIAfreecaTV::requestUsersNickName(const QString &userId, const QObject *receiver,
                                           const SuccessCallback &onSuccess, const FailureCallback &onFailure)
{
    TVC_INFO(kModule, "%s", "TVCAPIAfreecaTV::requestUsersNickName start");
    const QString pattern = g_tvcAfreecaTVUserNick();
    if (!configured(pattern, "AfreecaTvUserNickUrl", receiver, onFailure))
        return;
    const QString url = pattern.arg(QString::fromLatin1(QUrl::toPercentEncoding(userId)));
    tvc::http::Request request = baseRequest(url, receiver, false);
    request.withLog(pattern.arg(tvc_masking_person_info(userId)));
    send(request, receiver, onSuccess, onFailure);
}

void TVCAPIAfreecaTV::requestDashboradData(const QObject *receiver, const SuccessCallback &onSuccess,
                                           const FailureCallback &onFailure)
{
    TVC_INFO(kModule, "%s", "TVCAPIAfreecaTV::requestDashboradData start");
    const QString url = g_tvcAfreecaTVDashboard();
    if (configured(url, "AfreecaTvDashboardUrl", receiver, onFailure))
        send(baseRequest(url, receiver, true), receiver, onSuccess, onFailure);
}

void TVCAPIAfreecaTV::requestCategoryList(const QObject *receiver, const SuccessCallback &onSuccess,
                                          const FailureCallback &onFailure)
{
    TVC_INFO(kModule, "%s", "TVCAPIAfreecaTV::requestCategoryList start");
    const QString pattern = g_tvcAfreecaTVCategories();
    if (!configured(pattern, "AfreecaTvCategoriesUrl", receiver, onFailure))
        return;
    const bool english = tvc_is_match_current_language(QLocale::English);
    const QString url = pattern.arg(english ? QStringLiteral("en_US") : QStringLiteral("ko_KR"));
    send(baseRequest(url, receiver, false), receiver, onSuccess, onFailure);
}

QList<QPair<QString, QString>> TVCAPIAfreecaTV::updateForm(const AfreecaTVSettingsData &data, const QString &title,
                                                           bool living)
{
    QList<QPair<QString, QString>> form{{QStringLiteral("work"), data.work},
                                        {QStringLiteral("frmCategory"), data.category},
                                        {QStringLiteral("is_wait"), data.isWait}};
    if (data.waitEnabled) {
        form.append({QStringLiteral("waiting_time"), data.waitTime});
        if (living) {
            form.append({QStringLiteral("frmWait"), data.waitValue});
            form.append({QStringLiteral("frmWaitTime"), data.waitTime});
        }
    }
    form.append({{QStringLiteral("frmTitle"), title},
                 {QStringLiteral("frmViewer"), data.viewer},
                 {QStringLiteral("frmWaterMark"), data.waterMark},
                 {QStringLiteral("frmHashTags"), data.hashTags},
                 {QStringLiteral("frmByeBye"), data.byeBye},
                 {QStringLiteral("encode_type"), data.encodeType},
                 {QStringLiteral("frmStreamKey"), data.streamKey}});
    if (data.adultOn)
        form.append({QStringLiteral("frmAdult"), data.adult});
    if (data.hiddenOn)
        form.append({QStringLiteral("frmHidden"), data.hidden});
    if (data.tuneOutOn)
        form.append({QStringLiteral("frmTuneOut"), data.tuneOut});
    if (data.accessOn) {
        form.append({QStringLiteral("frmAccess"), data.access});
        form.append({QStringLiteral("frmAccessCode"), data.accessCode});
    }
    return form;
}

void TVCAPIAfreecaTV::updateLiveInfo(const QObject *receiver, const QString &title, const SuccessCallback &onSuccess,
                                     const FailureCallback &onFailure)
{
    TVC_INFO(kModule, "%s", "TVCAPIAfreecaTV::updateLiveInfo start");
    const QString url = g_tvcAfreecaTVUpdate();
    if (!configured(url, "AfreecaTvUpdateUrl", receiver, onFailure))
        return;
    TVCPlatformAfreecaTV *afreeca = platform();
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const bool living = api && api->getLiveStatus() == TVCPlatformApi::Living;
    tvc::http::Request request = baseRequest(url, receiver, false);
    request.method(tvc::http::Method::Post).contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"));
    // Each value percent-encoded, so a title's "&", "+" and "=" arrive as typed.
    const AfreecaTVSettingsData data = afreeca ? afreeca->getSettingsData() : AfreecaTVSettingsData();
    for (const auto &field : updateForm(data, title, living))
        request.formPercentEncoding(field.first, field.second);
    send(request, receiver, onSuccess, onFailure);
}
