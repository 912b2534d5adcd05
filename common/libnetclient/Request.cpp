#include "Request.h"

#include "Library_p.h"
#include "Client_p.h"
#include "Proxy_p.h"
#include "Reply.h"
#include "RequestBody_p.h"
#include "RequestImpl_p.h"
#include "RequestLog_p.h"

#include "text-helpers.h"

#include <QCoreApplication>

#include <algorithm>
#include <QRegularExpression>
#include <QThread>

namespace tvc::http {

namespace {

using ParseErrorFn = std::function<void(Reply, const QJsonParseError &)>;

bool parse(const Reply &reply, QJsonDocument &document, QJsonParseError &error)
{
    document = QJsonDocument::fromJson(reply.data(), &error);
    return error.error == QJsonParseError::NoError;
}

// The ok slot of a typed ok setter: value on success; on a parse failure the second callable,
// or else the error text recorded and the request's fail callback.
template<typename Value, typename Extract>
ReplyFn typedOk(const std::function<void(Reply, const Value &)> &ok, const ParseErrorFn &parseFail, Extract extract)
{
    if (!ok) {
        return nullptr;
    }
    return [ok, parseFail, extract](const Reply &reply) {
        QJsonDocument document;
        QJsonParseError error{};
        if (parse(reply, document, error)) {
            ok(reply, extract(document));
            return;
        }
        if (parseFail) {
            parseFail(reply, error);
            return;
        }
        const Request request = reply.request();
        request->addError(error.errorString());
        // Read at call time: the request owns this slot, so it must not own itself through it.
        if (const ReplyFn fail = request->failResult) {
            fail(reply);
        }
    };
}

// The fail slot of a typed fail setter: the value (empty when it does not parse), or the second
// callable on a parse failure.
template<typename Value, typename Extract>
ReplyFn typedFail(const std::function<void(Reply, const Value &)> &fail, const ParseErrorFn &parseFail,
                  Extract extract)
{
    if (!fail) {
        return nullptr;
    }
    return [fail, parseFail, extract](const Reply &reply) {
        QJsonDocument document;
        QJsonParseError error{};
        if (parse(reply, document, error)) {
            fail(reply, extract(document));
        } else if (parseFail) {
            parseFail(reply, error);
        } else {
            fail(reply, Value());
        }
    };
}

const auto asDocument = [](const QJsonDocument &document) { return document; };
const auto asObject = [](const QJsonDocument &document) { return document.object(); };
const auto asArray = [](const QJsonDocument &document) { return document.array(); };

LogTextFn fixedText(const QString &text)
{
    if (text.isEmpty()) {
        return nullptr;
    }
    return [text](const QString &) { return text; };
}

template<typename T>
void setOrClear(std::optional<T> &field, const T &value)
{
    if (value.isEmpty()) {
        field.reset();
    } else {
        field = value;
    }
}

} // namespace

Request::Request() : Request(Exclude::Nothing) {}

Request::Request(Exclude exclude) : m_impl(std::make_shared<RequestImpl>())
{
    if (std::uint32_t(exclude) & std::uint32_t(Exclude::DefaultRequestHeaders)) {
        return;
    }
    if (const DefaultHeadersFactory factory = Library::defaultHeadersFactory()) {
        rawHeaders(factory());
    }
}

Request::Request(const Request &other) = default;
Request::Request(Request &&other) noexcept = default;
Request::Request(const std::shared_ptr<RequestImpl> &impl) : m_impl(impl) {}
Request::~Request() = default;
Request &Request::operator=(const Request &other) = default;
Request &Request::operator=(Request &&other) noexcept = default;

Request &Request::operator=(const std::shared_ptr<RequestImpl> &impl)
{
    m_impl = impl;
    return *this;
}

RequestImpl *Request::operator->() const
{
    return m_impl.get();
}

// URL and method.

const Request &Request::url(const QUrl &url) const
{
    m_impl->originalUrl = url;
    return *this;
}

const Request &Request::urlParam(const QString &name, const QString &value) const
{
    m_impl->urlParams.insert(name, value);
    return *this;
}

const Request &Request::urlParamPercentEncoding(const QString &name, const QString &value) const
{
    return urlParam(name, RequestBody::percentEncode(value));
}

const Request &Request::urlParams(const QMap<QString, QString> &params) const
{
    if (params.isSharedWith(m_impl->urlParams)) {
        return *this;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        urlParam(it.key(), it.value());
    }
    return *this;
}

const Request &Request::urlParams(const QMap<QString, QVariant> &params) const
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        urlParam(it.key(), it.value().toString());
    }
    return *this;
}

const Request &Request::urlParams(const QHash<QString, QVariant> &params) const
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        urlParam(it.key(), it.value().toString());
    }
    return *this;
}

const Request &Request::method(Method method) const
{
    m_impl->method = method;
    return *this;
}

const Request &Request::method(const QByteArray &verb) const
{
    static const std::pair<const char *, Method> known[] = {
        {"Head", Method::Head}, {"Get", Method::Get}, {"Post", Method::Post},
        {"Put", Method::Put},   {"Delete", Method::Delete},
    };
    for (const auto &[text, value] : known) {
        if (verb == text) {
            m_impl->method = value;
            return *this;
        }
    }
    m_impl->method = Method::Custom;
    m_impl->customMethod = verb;
    return *this;
}

// Headers.

const Request &Request::header(QNetworkRequest::KnownHeaders header, const QVariant &value) const
{
    m_impl->request.setHeader(header, value);
    return *this;
}

const Request &Request::contentType(const QString &type) const
{
    return header(QNetworkRequest::ContentTypeHeader, type);
}

const Request &Request::jsonContentType() const
{
    return contentType(QStringLiteral("application/json;charset=UTF-8"));
}

const Request &Request::userAgent(const QString &agent) const
{
    return header(QNetworkRequest::UserAgentHeader, agent);
}

const Request &Request::rawHeader(const QString &name, const QString &value) const
{
    m_impl->request.setRawHeader(name.toUtf8(), value.toUtf8());
    return *this;
}

const Request &Request::rawHeader(const QByteArray &name, const QByteArray &value) const
{
    m_impl->request.setRawHeader(name, value);
    return *this;
}

const Request &Request::rawHeader(const std::string &name, const std::string &value) const
{
    m_impl->request.setRawHeader(QByteArray(name.c_str()), QByteArray(value.c_str()));
    return *this;
}

const Request &Request::rawHeaders(const QMap<QString, QString> &headers) const
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        rawHeader(it.key(), it.value());
    }
    return *this;
}

const Request &Request::rawHeaders(const QMap<QString, QVariant> &headers) const
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        m_impl->request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    return *this;
}

const Request &Request::rawHeaders(const QHash<QString, QVariant> &headers) const
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        m_impl->request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    return *this;
}

const Request &Request::rawHeaders(const std::map<std::string, std::string> &headers) const
{
    for (const auto &[name, value] : headers) {
        rawHeader(name, value);
    }
    return *this;
}

const Request &Request::ignoreCache() const
{
    m_impl->request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, int(QNetworkRequest::AlwaysNetwork));
    m_impl->request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return *this;
}

const Request &Request::additional(const std::function<void(QNetworkRequest *)> &adjust) const
{
    if (adjust) {
        adjust(&m_impl->request);
    }
    return *this;
}

// Cookies, body and form.

const Request &Request::cookie(const QNetworkCookie &cookie) const
{
    if (!m_impl->cookies) {
        m_impl->cookies.emplace();
    }
    m_impl->cookies->append(cookie);
    m_impl->request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(*m_impl->cookies));
    return *this;
}

const Request &Request::cookie(const QList<QNetworkCookie> &cookies) const
{
    for (const QNetworkCookie &c : cookies) {
        cookie(c);
    }
    return *this;
}

const Request &Request::cookie(const QString &name, const QString &value) const
{
    return cookie(QNetworkCookie(name.toUtf8(), value.toUtf8()));
}

const Request &Request::cookie(const QMap<QString, QString> &cookies) const
{
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it) {
        cookie(it.key(), it.value());
    }
    return *this;
}

const Request &Request::cookie(const QString &cookieText) const
{
    static const QRegularExpression separator(QStringLiteral("[;\n]"));
    return cookie(tvc_parse(cookieText, separator));
}

const Request &Request::body(const QByteArray &body) const
{
    setOrClear(m_impl->body, body);
    return *this;
}

const Request &Request::body(const QJsonObject &json) const
{
    return body(QJsonDocument(json).toJson());
}

const Request &Request::body(const QJsonArray &json) const
{
    return body(QJsonDocument(json).toJson());
}

const Request &Request::form(const QString &name, const QStringList &values, bool isFile) const
{
    if (!m_impl->form) {
        m_impl->form.emplace();
    }
    if (!m_impl->form->contains(name)) {
        m_impl->formOrder.append(name);
    }
    m_impl->form->insert(name, qMakePair(values, isFile));
    return *this;
}

const Request &Request::form(const QString &name, const QPair<QStringList, bool> &field) const
{
    return form(name, field.first, field.second);
}

const Request &Request::form(const QString &name, const QString &value, bool isFile) const
{
    return form(name, QStringList{value}, isFile);
}

const Request &Request::form(const QString &name, const QPair<QString, bool> &field) const
{
    return form(name, field.first, field.second);
}

const Request &Request::form(const QHash<QString, QString> &fields) const
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form(it.key(), it.value(), false);
    }
    return *this;
}

const Request &Request::form(const QHash<QString, QVariant> &fields) const
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form(it.key(), it.value().toString(), false);
    }
    return *this;
}

const Request &Request::form(const QMap<QString, QVariant> &fields) const
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form(it.key(), it.value().toString(), false);
    }
    return *this;
}

const Request &Request::form(const QHash<QString, QPair<QString, bool>> &fields) const
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form(it.key(), it.value());
    }
    return *this;
}

const Request &Request::formPercentEncoding(const QString &name, const QString &value) const
{
    return form(name, RequestBody::percentEncode(value), false);
}

const Request &Request::formPercentEncoding(const QString &name, const QStringList &values) const
{
    QStringList encoded;
    encoded.reserve(values.size());
    for (const QString &value : values) {
        encoded.append(RequestBody::percentEncode(value));
    }
    return form(name, encoded, false);
}

// Receivers, timeout, attributes.

const Request &Request::receiver(const QObject *receiver, const ReceiverValidator &validator) const
{
    m_impl->receivers.insert(receiver, tvc_object_guard(receiver));
    m_impl->receiverValidator = validator ? std::optional<ReceiverValidator>(validator) : std::nullopt;
    return *this;
}

const Request &Request::receiver(const QSet<const QObject *> &receivers, const ReceiverValidator &validator) const
{
    addReceivers(m_impl->receivers, receivers);
    m_impl->receiverValidator = validator ? std::optional<ReceiverValidator>(validator) : std::nullopt;
    return *this;
}

const Request &Request::timeout(int ms) const
{
    m_impl->timeout = ms > 0 ? std::optional<int>(ms) : std::nullopt;
    return *this;
}

const Request &Request::attr(const QString &name, const QVariant &value) const
{
    if (!m_impl->attrs) {
        m_impl->attrs.emplace();
    }
    m_impl->attrs->insert(name, value);
    return *this;
}

const Request &Request::attrs(const QHash<QString, QVariant> &attrs) const
{
    for (auto it = attrs.cbegin(); it != attrs.cend(); ++it) {
        attr(it.key(), it.value());
    }
    return *this;
}

// Placement and abort.

const Request &Request::onReceiverThread(const QObject *receiver, const ReceiverValidator &validator) const
{
    this->receiver(receiver, validator);
    if (receiver) {
        worker(receiver->thread());
        m_impl->onReceiverThread = true;
    }
    return *this;
}

const Request &Request::worker(QThread *thread) const
{
    m_impl->worker = thread ? std::optional<QThread *>(thread) : std::nullopt;
    return *this;
}

QThread *Request::worker() const
{
    return m_impl->worker.value_or(nullptr);
}

const Request &Request::workInMainThread() const
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        worker(app->thread());
    }
    return *this;
}

const Request &Request::workInNewThread() const
{
    m_impl->newThread = true;
    return *this;
}

const Request &Request::workInGroup(const QString &group) const
{
    setOrClear(m_impl->workGroup, group);
    return *this;
}

const Request &Request::allowAbort(bool allow) const
{
    m_impl->allowAbort = allow;
    return *this;
}

void Request::abort(bool allowAbortCheck) const
{
    m_impl->earlyAbort.store(allowAbortCheck ? 1 : 2);
    const qlonglong id = qlonglong(m_impl->id);
    Library::postToClient(false, [allowAbortCheck, id](Client *client) {
        emit client->proxy->abort(allowAbortCheck, QStringLiteral("Manual termination"), id);
    });
}

// Result callbacks.

const Request &Request::checkResult(const CheckResultFn &check) const
{
    m_impl->checkResult = check;
    return *this;
}

const Request &Request::before(const BeforeFn &before) const
{
    m_impl->before = before;
    return *this;
}

const Request &Request::after(const ReplyFn &after) const
{
    m_impl->after = after;
    return *this;
}

const Request &Request::result(const ReplyFn &result) const
{
    m_impl->result = result;
    return *this;
}

const Request &Request::okResult(const ReplyFn &ok) const
{
    m_impl->okResult = ok;
    return *this;
}

const Request &Request::failResult(const ReplyFn &fail) const
{
    m_impl->failResult = fail;
    return *this;
}

const Request &Request::progress(const ReplyFn &progress) const
{
    m_impl->progress = progress;
    return *this;
}

const Request &Request::jsonOkResult(const std::function<void(Reply, const QJsonDocument &)> &ok) const
{
    m_impl->okResult = typedOk(ok, nullptr, asDocument);
    return *this;
}

const Request &Request::jsonOkResult(const std::function<void(Reply, const QJsonDocument &)> &ok,
                                     const std::function<void(Reply, const QJsonParseError &)> &fail) const
{
    m_impl->okResult = typedOk(ok, fail, asDocument);
    return *this;
}

const Request &Request::objectOkResult(const std::function<void(Reply, const QJsonObject &)> &ok) const
{
    m_impl->okResult = typedOk(ok, nullptr, asObject);
    return *this;
}

const Request &Request::objectOkResult(const std::function<void(Reply, const QJsonObject &)> &ok,
                                       const std::function<void(Reply, const QJsonParseError &)> &fail) const
{
    m_impl->okResult = typedOk(ok, fail, asObject);
    return *this;
}

const Request &Request::arrayOkResult(const std::function<void(Reply, const QJsonArray &)> &ok) const
{
    m_impl->okResult = typedOk(ok, nullptr, asArray);
    return *this;
}

const Request &Request::arrayOkResult(const std::function<void(Reply, const QJsonArray &)> &ok,
                                      const std::function<void(Reply, const QJsonParseError &)> &fail) const
{
    m_impl->okResult = typedOk(ok, fail, asArray);
    return *this;
}

const Request &Request::jsonFailResult(const std::function<void(Reply, const QJsonDocument &)> &fail) const
{
    m_impl->failResult = typedFail(fail, nullptr, asDocument);
    return *this;
}

const Request &Request::jsonFailResult(const std::function<void(Reply, const QJsonDocument &)> &fail,
                                       const std::function<void(Reply, const QJsonParseError &)> &parseFail) const
{
    m_impl->failResult = typedFail(fail, parseFail, asDocument);
    return *this;
}

const Request &Request::objectFailResult(const std::function<void(Reply, const QJsonObject &)> &fail) const
{
    m_impl->failResult = typedFail(fail, nullptr, asObject);
    return *this;
}

const Request &Request::objectFailResult(const std::function<void(Reply, const QJsonObject &)> &fail,
                                         const std::function<void(Reply, const QJsonParseError &)> &parseFail) const
{
    m_impl->failResult = typedFail(fail, parseFail, asObject);
    return *this;
}

const Request &Request::arrayFailResult(const std::function<void(Reply, const QJsonArray &)> &fail) const
{
    m_impl->failResult = typedFail(fail, nullptr, asArray);
    return *this;
}

const Request &Request::arrayFailResult(const std::function<void(Reply, const QJsonArray &)> &fail,
                                        const std::function<void(Reply, const QJsonParseError &)> &parseFail) const
{
    m_impl->failResult = typedFail(fail, parseFail, asArray);
    return *this;
}

// Downloads.

const Request &Request::forDownload(bool download) const
{
    m_impl->forDownload = download ? std::optional<bool>(true) : std::nullopt;
    return *this;
}

bool Request::forDownload() const
{
    return m_impl->isDownload();
}

const Request &Request::saveFilePath(const QString &path) const
{
    setOrClear(m_impl->saveFilePath, path);
    return *this;
}

const Request &Request::saveDir(const QString &dir) const
{
    setOrClear(m_impl->saveDir, dir);
    return *this;
}

const Request &Request::saveFileName(const QString &name) const
{
    setOrClear(m_impl->saveFileName, name);
    return *this;
}

const Request &Request::saveFileNamePrefix(const QString &prefix) const
{
    setOrClear(m_impl->saveFileNamePrefix, prefix);
    return *this;
}

const Request &Request::maxDownloadBytes(qint64 bytes) const
{
    m_impl->maxDownloadBytes = bytes > 0 ? bytes : kDefaultMaxDownloadBytes;
    return *this;
}

const Request &Request::maxReplyBytes(qint64 bytes) const
{
    m_impl->maxReplyBytes = bytes > 0 ? bytes : kDefaultMaxReplyBytes;
    return *this;
}

// Logging.

const Request &Request::withBeforeLog(const LogTextFn &logText) const
{
    m_impl->beforeLogText = logText;
    m_impl->beforeLog = logText ? RequestLog::beforeLog(logText) : BeforeFn();
    return *this;
}

const Request &Request::withBeforeLog(const QString &text) const
{
    return withBeforeLog(fixedText(text));
}

const Request &Request::withAfterLog(const LogTextFn &logText, LogInclude include) const
{
    m_impl->afterLogText = logText;
    m_impl->afterLog = logText ? RequestLog::afterLog(logText, include) : ReplyFn();
    return *this;
}

const Request &Request::withAfterLog(const QString &text, LogInclude include) const
{
    return withAfterLog(fixedText(text), include);
}

const Request &Request::withLog(const LogTextFn &logText) const
{
    withBeforeLog(logText);
    return withAfterLog(logText, LogInclude::All);
}

const Request &Request::withLog(const QString &text) const
{
    return withLog(fixedText(text));
}

const Request &Request::hideInLogs(const QString &secret) const
{
    if (!secret.isEmpty() && !m_impl->logSecrets.contains(secret)) {
        m_impl->logSecrets.append(secret);
    }
    return *this;
}

// Signing.

const Request &Request::hmacKey(const QByteArray &key) const
{
    m_impl->hmacKey = key;
    return *this;
}

const Request &Request::hmacUrl(const QUrl &url, const QByteArray &key) const
{
    m_impl->originalUrl = url;
    m_impl->hmacKey = key;
    return *this;
}

// Getters.

QUrl Request::url() const
{
    return m_impl->builtUrl();
}

QUrl Request::originalUrl() const
{
    return m_impl->originalUrl;
}

QByteArray Request::method() const
{
    return m_impl->methodText();
}

QByteArray Request::body() const
{
    return m_impl->body.value_or(QByteArray());
}

QHash<QString, QPair<QStringList, bool>> Request::form() const
{
    return m_impl->form.value_or(Form());
}

int Request::timeout() const
{
    return m_impl->timeoutInterval();
}

QVariant Request::attr(const QString &name) const
{
    return m_impl->attrs ? m_impl->attrs->value(name) : QVariant();
}

QSet<const QObject *> Request::receiver() const
{
    return receiverSet(m_impl->receivers);
}

const QNetworkRequest &Request::request() const
{
    m_impl->buildUrl();
    return m_impl->request;
}

QString Request::errors() const
{
    return m_impl->errorList().join(QLatin1Char('\n'));
}

bool Request::hasErrors() const
{
    return !m_impl->errorList().isEmpty();
}

} // namespace tvc::http
