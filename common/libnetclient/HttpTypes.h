#pragma once
// The enumerations and callable types shared by the request, reply and batch handles.

#include "libnetclient_global.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QObject;

namespace tvc::http {

struct Request;
struct Requests;
struct Reply;
struct Replies;
struct RequestImpl;
struct RequestsImpl;
struct ReplyImpl;
struct RepliesImpl;

// What one exchange may bring in unless its request raises the cap: a download's file, and a
// reply kept in memory (counted as decoded, after gzip or deflate). Past its cap a transfer stops,
// leaves nothing behind and fails with Reply::isTooLarge.
constexpr qint64 kDefaultMaxDownloadBytes = qint64(64) << 20;
constexpr qint64 kDefaultMaxReplyBytes = qint64(8) << 20;
// The raised cap of downloads that bring packages (resources, labs, motion backgrounds).
constexpr qint64 kPackageDownloadBytes = qint64(512) << 20;

// How a request is sent; `Custom` uses the request's own verb.
enum class Method : std::int32_t {
    Head = 0,
    Get = 1,
    Post = 2,
    Put = 3,
    Delete = 4,
    Custom = 5,
};

// Flags for the Request constructor; only the lowest bit is read.
enum class Exclude : std::uint32_t {
    Nothing = 0,
    DefaultRequestHeaders = 1,
};

// The outcome of one exchange; every value but Pending is final.
enum class ReplyStatus : std::int32_t {
    Pending = 0,
    Ok = 1,
    Failed = 2,
    Timeout = 3,
    Aborted = 4,
    RenameFailed = 5,
};

// Which replies the response log covers.
enum class LogInclude : std::int32_t {
    Success = 0,
    Failed = 1,
    All = 2,
};

using ReceiverValidator = std::function<bool(const QObject *)>;
using CheckResultFn = std::function<bool(Reply)>;
using BeforeFn = std::function<void(QNetworkAccessManager *, Request)>;
using ReplyFn = std::function<void(Reply)>;
using BatchBeforeFn = std::function<void(QNetworkAccessManager *, Requests)>;
using RepliesFn = std::function<void(Replies)>;
// Maps the URL text of a request to the text its log lines show instead.
using LogTextFn = std::function<QString(const QString &)>;
using DefaultHeadersFactory = std::function<QMap<QString, QVariant>()>;

} // namespace tvc::http
