/*
 * Callers typically use the typed requests, which take the platform, the request's own values, a
 * callback, and a receiver with a check that decides whether the answer is still wanted. The get,
 * post, put and patch senders end in processRequestOk or processRequestFailed, and a
 * TVCAPIKeltoShoppingType tells the fail callback what went wrong. Reply objects become plain
 * value records through the constructors that take a QJsonObject. TVCKeltoShoppingLIVEAPI itself
 * holds no state: its functions are static, and the token, device id and cookie come from the
 * platform passed in.
 */
#pragma once
// The shopping-live service's web API: its value records, the signed request senders with the
// service's headers, the classification of failures, and every typed request. Results reach the
// callers on the main thread while their receiver lives; a broadcast failure first reaches the
// platform's onApiError.

#include "TVCKeltoShoppingAsync.h"
#include "TVCKeltoShoppingJson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QObject;
class TVCPlatformKeltoShoppingLIVE;

// The int values double as keys of TVCKeltoShoppingApiProps, so two types must not share a number.
// classifyFailure and getErrorType produce only some of them; a failure they do not recognise
// becomes Failed.
enum class TVCAPIKeltoShoppingType : int {
    Success = 0,
    Failed = 1,
    CreateScheduleFailed = 2,
    RefreshLiveInfoFailed = 3,
    LoadCategoryListFailed = 4,
    UpdateLiveFailed = 5,
    UpdateScheduleFailed = 6,
    // classifyFailure gives this for status 401 when there is no network error; getErrorType gives
    // it for the service codes 1004 and 1029.
    TokenExpired = 7,
    // getErrorType gives this for a group of service codes; classifyFailure does not return it.
    NoLiveRight = 8,
    LoginFailed = 9,
    // Tested before the status and the body, so a connection error gives this type whatever else
    // the reply holds.
    NetworkError = 10,
    ReservationNotReached = 11,
    // Two message texts lead here; the shorter one, "is living", counts only together with service
    // code 1002.
    ReservationAlreadyLived = 12,
    ReservationDeleted = 13,
    MinorPurchaseRestricted = 14,
    SetPhotoFailed = 15,
    // processRequestOk passes this to the fail callback when a reply with status 204 has a body
    // that does not parse as JSON, an empty one included, and the request did not allow that.
    NoContent = 16,
    // classifyFailure gives this for code 1067, and only when the request carries the name "create
    // keltoshopping schedule living".
    ScheduleExternalStream = 17,
    // Not an outcome but a key of the properties: an entry under it replaces the entry of the type
    // itself.
    All = 18,
};

// Per result type (its int value, or All) the keys "ApiPropertyShowAlert" and
// "ApiPropertyHandleTokenExpire"; a missing entry or key means true.
using TVCKeltoShoppingApiProps = QMap<int, QVariantMap>;

class TVCKeltoShoppingLIVEAPI {
public:
    struct ProductInfo {
        ProductInfo() = default;
        explicit ProductInfo(const QJsonObject &object);
        // Takes the number as an argument of its own, beside the JSON object, for callers that
        // already know it.
        ProductInfo(qint64 productNo, const QJsonObject &object);
        bool hasSaleDiscountRate() const;
        bool hasSaleSpecialPrice() const;

        // Stays 0 in a default-constructed record, until a constructor or the caller fills it.
        qint64 productNo = 0;
        bool represent = false;
        bool hasDiscountRate = false;
        bool hasSpecialPrice = false;
        // Starts as true, unlike the other flags, so a default-constructed record counts as
        // purchasable by minors.
        bool isMinorPurchasable = true;
        // Asked for by number, but the service no longer has it (a deleted product): shown marked,
        // to be removed; never sent.
        bool missing = false;
        QString accountNo;
        QString channelNo;
        QString key;
        QString productName;
        QString image;
        QString mallName;
        QString productStatus;
        QString productEndUrl;
        double price = 0;
        double discountRate = 0;
        double specialPrice = 0;
        QString wholeCategoryId;
        QString wholeCategoryName;
    };

    // A node of the category tree. parentId names the parent by id and there is no pointer
    // upwards, so a copied node stays usable without the tree it came from.
    struct LiveCategory {
        LiveCategory() = default;
        explicit LiveCategory(const QJsonObject &object);

        QString id;
        QString displayName;
        QString parentId;
        // Held by value: a copied category takes its whole subtree along, and changing the copy
        // leaves the original as it was.
        QList<LiveCategory> children;
    };

    // Reaches callers as a list through StoresCallback, whose bool tells a failed request from an
    // account with an empty list.
    struct GetSelectiveAccountStore {
        GetSelectiveAccountStore() = default;
        explicit GetSelectiveAccountStore(const QJsonObject &object);

        QString channelNo;
        QString channelName;
        QString windowIconImageUrl;
        QString representImageUrl;
    };

    // Delivered by refreshTokenAndGetUserInfo through UserCallback, together with the result type.
    struct KeltoShoppingUserInfo {
        KeltoShoppingUserInfo() = default;
        explicit KeltoShoppingUserInfo(const QJsonObject &object);

        QString broadcastOwnerId;
        QString serviceId;
        QString broadcasterId;
        QString profileImageUrl;
        QString profileImagePath;
        QString nickname;
        // A copy inside this record. getRequest puts a renewed token on the platform, not here, so
        // this text does not follow later renewals.
        QString accessToken;
        QString storeAccountNo;
    };

    // The record that createInstantLiving, createScheduleLiving and getLivingInfo hand to a
    // LivingCallback. Products and category are held by value, so a callback may keep a copy after
    // the reply is gone.
    struct KeltoShoppingLivingInfo {
        KeltoShoppingLivingInfo() = default;
        explicit KeltoShoppingLivingInfo(const QJsonObject &object);

        QString title;
        QString status;
        QString releaseLevel;
        QString id;
        QString streamSeq;
        QString publishUrl;
        QString standByImage;
        QString broadcastType;
        QList<ProductInfo> shoppingProducts;
        QString broadcastEndUrl;
        QString displayType;
        LiveCategory displayCategory;
        QString description;
        // Starts as the text "NONE" rather than empty, so a default-constructed record already
        // holds a status.
        QString externalExposeAgreementStatus = QStringLiteral("NONE");
        bool searchable = false;
    };

    // One schedule, delivered singly by updateScheduleInfo and as a list by getScheduleList.
    struct ScheduleInfo {
        ScheduleInfo() = default;
        explicit ScheduleInfo(const QJsonObject &object);
        // now - beforeSeconds <= timeStamp <= now + afterSeconds, for a dated schedule.
        bool checkStartTime(int beforeSeconds, int afterSeconds) const;

        QString title;
        QString description;
        QString serviceName;
        QString id;
        QString standByImage;
        QString broadcasterId;
        QString broadcastType;
        QString serviceId;
        QString releaseLevel;
        QString expectedStartDate;
        // Cast to uint before use: second 2147483648 is stored here as a negative int, and only
        // the cast gives the value back. toDateText and splitTimeStamp take uint for their
        // seconds.
        int timeStamp = 0; // unsigned Unix seconds
        QString startTimeUTC;
        QString broadcastEndUrl;
        QList<ProductInfo> shoppingProducts;
        QString standByImagePath;
        LiveCategory displayCategory;
        // The same starting text as in KeltoShoppingLivingInfo.
        QString externalExposeAgreementStatus = QStringLiteral("NONE");
        bool searchable = false;
        bool highQualityAvailable = false;
    };

    using ReceiverCheck = TVCReceiverCheck;
    using OkCallback = std::function<void(const QJsonDocument &)>;
    using FailCallback = std::function<void(TVCAPIKeltoShoppingType)>;
    using TypeCallback = std::function<void(TVCAPIKeltoShoppingType)>;
    using LivingCallback = std::function<void(TVCAPIKeltoShoppingType, const KeltoShoppingLivingInfo &)>;
    using ScheduleCallback = std::function<void(TVCAPIKeltoShoppingType, const ScheduleInfo &)>;
    using ScheduleListCallback =
        std::function<void(TVCAPIKeltoShoppingType, const QList<ScheduleInfo> &, int page, int totalCount)>;
    using CategoryCallback = std::function<void(TVCAPIKeltoShoppingType, const QList<LiveCategory> &)>;
    using UserCallback = std::function<void(TVCAPIKeltoShoppingType, const KeltoShoppingUserInfo &)>;
    using ImageUrlCallback = std::function<void(TVCAPIKeltoShoppingType, const QString &imageUrl)>;
    using StoresCallback = std::function<void(bool ok, const QList<GetSelectiveAccountStore> &)>;
    using ProductsCallback = std::function<void(bool ok, const QList<ProductInfo> &)>;
    using ProductPairCallback =
        std::function<void(bool ok, const QList<ProductInfo> &first, const QList<ProductInfo> &second)>;
    using ProductPageCallback = std::function<void(bool ok, const QList<ProductInfo> &, bool hasMore, int page)>;
    using ProductUrlCallback = std::function<void(bool ok, bool found, const ProductInfo &)>;
    using StopCallback = std::function<void(bool ok)>;
    using DownloadCallback = std::function<void(bool ok, const QString &filePath)>;
    using DownloadsCallback = std::function<void(const QList<QPair<bool, QString>> &)>;

    // ---- the frame
    // The host setting (its "%1" the gateway base) followed by the path.
    static QString getHostUrl(const QString &path);
    // One fixed text, set by the shown senders on each request.
    static QString getUserAgent();
    // A request whose endpoint setting is empty fails at once with this text (key of services.ini).
    static QString notConfiguredText(const QString &settingKey);

    // The pair holds the address and a text for the log. params are added to the address as its
    // query. allowNonJson lets a body that is not JSON succeed with an empty document, and
    // mainThread asks for the work to be done on the main thread. platform may be null: the
    // account headers are then empty, and a failure has no handler to reach before fail.
    static void getRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                           const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                           QObject *receiver, const ReceiverCheck &check, const QVariantMap &params = {},
                           const TVCKeltoShoppingApiProps &props = {}, bool allowNonJson = false,
                           bool mainThread = false);
    // Sends body as JSON. receiver may be null, in which case the answer is not bound to the life
    // of an object; otherwise neither ok nor fail runs once the receiver is gone or fails check.
    static void postRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                            const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                            QObject *receiver, const ReceiverCheck &check, const QJsonObject &body,
                            const TVCKeltoShoppingApiProps &props = {});
    // Differs from postRequest only in the HTTP method.
    static void putRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                           const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                           QObject *receiver, const ReceiverCheck &check, const QJsonObject &body,
                           const TVCKeltoShoppingApiProps &props = {});
    // Has no body parameter: the request goes out without a body and without the JSON content
    // type, so the address must say everything.
    static void patchRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                             const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                             QObject *receiver, const ReceiverCheck &check, const TVCKeltoShoppingApiProps &props = {});

    // Turns a reply body into one call of ok or fail, queued to the main thread. Failures found
    // here go straight to fail and do not pass through the platform's onApiError.
    static void processRequestOk(TVCPlatformKeltoShoppingLIVE *platform, const QByteArray &body,
                                 const QString &requestName, const tvc::ObjectGuard &receiver,
                                 const ReceiverCheck &check, const OkCallback &ok, const FailCallback &fail,
                                 int statusCode, bool allowNonJson);
    // owner: the platform whose handler sees the failure first, guarded when the request was made.
    static void processRequestFailed(const tvc::GuardedPtr<TVCPlatformKeltoShoppingLIVE> &owner, int statusCode,
                                     const QByteArray &body, const QString &requestName, int networkError,
                                     const tvc::ObjectGuard &receiver, const ReceiverCheck &check,
                                     const FailCallback &fail, const TVCKeltoShoppingApiProps &props);
    // The type of a failed request, as processRequestFailed finds it (tested on its own).
    static TVCAPIKeltoShoppingType classifyFailure(int statusCode, int networkError, const QByteArray &body,
                                                  const QString &requestName);
    // A token refresh refused with 401.
    static TVCAPIKeltoShoppingType getErrorType(const QByteArray &body);
    // Looks up one flag of props for the type. With empty props the answer is true, so a caller
    // that wants silence has to say so.
    static bool isShowAlert(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);
    // Works like isShowAlert with the other key; the two flags are independent, so switching off
    // the alert leaves this one true.
    static bool isHandleTokenExpire(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);

    // Tells whether "productNo" is present as a number or a text, before a record is built from
    // the object. A null or a flag does not count.
    static bool hasProductNo(const QJsonObject &object);
    // Reads the address out of an upload reply: for a root element holding a child url with the
    // text X it returns X. The result is empty when there is no such child or the XML breaks off
    // before it.
    static QString getUploadImageUrl(const QByteArray &xml);
    // The uploader may receive a local file: https, or a host of the upload-hosts setting.
    static bool isUploaderAllowed(const QString &uploaderDomain);
    // UTF-8, every byte but letters, digits and "-._~" as %XX.
    static QString percentEncoded(const QString &text);

    // Local date and time texts of unsigned Unix seconds.
    static uint toTimeStamp(const QDate &date, const QString &hour, const QString &minute, bool pm);
    // The results come back through the reference parameters: one count of seconds fills the date,
    // its text and the separate parts of the time.
    static void splitTimeStamp(uint seconds, QDate &date, QString &dateText, QString &hour, QString &minute,
                               QString &ap);
    static QString toDateText(uint seconds);

    // ---- the requests
    static void createInstantLiving(TVCPlatformKeltoShoppingLIVE *platform, const QJsonObject &body,
                                    const LivingCallback &callback, QObject *receiver, const ReceiverCheck &check);
    // Takes only the id of an existing schedule, whereas createInstantLiving takes the whole JSON
    // body from its caller.
    static void createScheduleLiving(TVCPlatformKeltoShoppingLIVE *platform, const QString &scheduleId,
                                     const LivingCallback &callback, QObject *receiver, const ReceiverCheck &check);
    static void getCategoryList(TVCPlatformKeltoShoppingLIVE *platform, const CategoryCallback &callback,
                                QObject *receiver, const ReceiverCheck &check);
    static void getLivingInfo(TVCPlatformKeltoShoppingLIVE *platform, bool silent, const LivingCallback &callback,
                              QObject *receiver, const ReceiverCheck &check);
    // The callback gets the page and the total count beside the list, so a caller with several
    // pages under way can tell which one an answer belongs to.
    static void getScheduleList(TVCPlatformKeltoShoppingLIVE *platform, int pageNum, bool filter,
                                const ScheduleListCallback &callback, QObject *receiver, const ReceiverCheck &check);
    static void getSelectiveAccountStores(TVCPlatformKeltoShoppingLIVE *platform, const StoresCallback &callback,
                                          QObject *receiver, const ReceiverCheck &check);
    // The callback keeps ok and found apart, so a request that worked but matched no product can
    // be told from one that failed.
    static void productSearchByUrl(TVCPlatformKeltoShoppingLIVE *platform, const QString &url,
                                   const ProductUrlCallback &callback, QObject *receiver, const ReceiverCheck &check);
    // Here the receiver stands before the callbacks, and ok and fail are separate, unlike the
    // requests that take one callback with a result type.
    static void sendNotice(TVCPlatformKeltoShoppingLIVE *platform, const QJsonObject &body, QObject *receiver,
                           const OkCallback &ok, const FailCallback &fail, const ReceiverCheck &check);
    static void sendPushNotification(TVCPlatformKeltoShoppingLIVE *platform, QObject *receiver, const OkCallback &ok,
                                     const FailCallback &fail, const ReceiverCheck &check);
    // Reports only the result type; a caller that needs the updated record has to ask for it, for
    // instance with getLivingInfo.
    static void updateLiving(TVCPlatformKeltoShoppingLIVE *platform, const QString &livingId,
                             const QJsonObject &body, const TypeCallback &callback, QObject *receiver,
                             const ReceiverCheck &check);
    // Unlike updateLiving, hands a schedule record to the callback beside the result type.
    static void updateScheduleInfo(TVCPlatformKeltoShoppingLIVE *platform, const QString &scheduleId,
                                   const QJsonObject &body, const ScheduleCallback &callback, QObject *receiver,
                                   const ReceiverCheck &check);
    // Takes the numbers as texts, the overload below takes them as integers. An empty braced list
    // fits both, so a call has to name the list's type.
    static void productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QStringList &productNos,
                                          const ProductsCallback &callback, QObject *receiver,
                                          const ReceiverCheck &check);
    static void productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QList<qint64> &productNos,
                                          const ProductsCallback &callback, QObject *receiver,
                                          const ReceiverCheck &check);
    // The records the service still has of each list, in the lists' order; a deleted product is
    // only left out, it fails nothing.
    static void productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QList<qint64> &first,
                                          const QList<qint64> &second, const ProductPairCallback &callback,
                                          QObject *receiver, const ReceiverCheck &check);
    // hasMore tells the caller whether to ask for a further page, and page says which one the list
    // belongs to.
    static void productSearchByTag(TVCPlatformKeltoShoppingLIVE *platform, const QString &keyword, int page,
                                   int pageSize, const ProductPageCallback &callback, QObject *receiver,
                                   const ReceiverCheck &check);
    // Searches within one store channel, named by storeChannelNo, and reports pages through the
    // same callback type as productSearchByTag.
    static void storeChannelProductSearch(TVCPlatformKeltoShoppingLIVE *platform, const QString &storeChannelNo,
                                          const QString &productName, int page, int pageSize,
                                          const ProductPageCallback &callback, QObject *receiver,
                                          const ReceiverCheck &check);
    static void uploadImage(TVCPlatformKeltoShoppingLIVE *platform, const QString &imagePath,
                            const ImageUrlCallback &callback, QObject *receiver, const ReceiverCheck &check);
    // Takes the upload address and the delivery domain from the caller, where uploadImage needs
    // only the local path. sessionKey may be left out and is then empty.
    static void uploadLocalImage(TVCPlatformKeltoShoppingLIVE *platform, const QString &uploadUrl,
                                 const QString &deliveryDomain, const QString &imagePath,
                                 const ImageUrlCallback &callback, QObject *receiver, const ReceiverCheck &check,
                                 const QString &sessionKey = QString());
    // Takes neither a platform nor a check, and its fail callback gets no result type, so the
    // caller learns only that no login address came.
    static void requestStoreLogin(QObject *receiver, const std::function<void(const QString &loginUrl)> &ok,
                                  const std::function<void()> &fail);
    // Has no callback and no receiver: the caller cannot learn the outcome. The token is an
    // argument, so it need not be the one the platform holds at that moment.
    static void deleteToken(TVCPlatformKeltoShoppingLIVE *platform, const QString &accessToken);
    static void refreshTokenAndGetUserInfo(TVCPlatformKeltoShoppingLIVE *platform, const UserCallback &callback,
                                           QObject *receiver, const ReceiverCheck &check);
    static void stopLiving(TVCPlatformKeltoShoppingLIVE *platform, bool real, const StopCallback &callback,
                           QObject *receiver, const ReceiverCheck &check);
    // Whether the product's category is one whose products need the seller's review consent.
    static bool isShoppingCategoryListed(const QString &wholeCategoryId, const QString &wholeCategoryName);
    // Needs no platform. The callback gets a flag and a local file path, and the caller sets the
    // time limit itself.
    static void downloadImage(const QString &url, const DownloadCallback &callback, QObject *receiver,
                              const ReceiverCheck &check, int timeoutMs);
    // One callback takes the whole list of flag and path pairs, so a single failed download shows
    // in its own pair.
    static void downloadImages(const QStringList &urls, const DownloadsCallback &callback, QObject *receiver,
                               const ReceiverCheck &check, int timeoutMs);
};
