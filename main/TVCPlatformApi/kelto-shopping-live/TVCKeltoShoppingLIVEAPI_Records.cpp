// The shopping-live records read from the service's JSON, and the date texts of the dialogs.
#include "TVCKeltoShoppingLIVEAPI.h"

#include "TVCDateTime.h"
#include "frontkit-channels.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace {

QString text(const QJsonObject &object, const char *key)
{
    return tvc_json_string_value(object, QLatin1String(key));
}

QString number(const QJsonObject &object, const char *key)
{
    return QString::number(tvc_json_longlong_value(object, QLatin1String(key)));
}

template<typename Record> QList<Record> listOf(const QJsonObject &object, const char *key)
{
    QList<Record> list;
    const QJsonArray array = object.value(QLatin1String(key)).toArray();
    for (const QJsonValue &value : array)
        list.append(Record(value.toObject()));
    return list;
}

bool isKorean()
{
    return tvc_get_current_language().startsWith(QLatin1String("ko"));
}

} // namespace

TVCKeltoShoppingLIVEAPI::ProductInfo::ProductInfo(const QJsonObject &object)
    : ProductInfo(tvc_json_longlong_value(object, QStringLiteral("productNo")), object)
{
}

TVCKeltoShoppingLIVEAPI::ProductInfo::ProductInfo(qint64 number, const QJsonObject &object)
    : productNo(number),
      represent(tvc_json_bool_value(object, QStringLiteral("represent"))),
      hasDiscountRate(tvc_json_is_positive_amount(object, QStringLiteral("discountRate"))),
      hasSpecialPrice(tvc_json_is_positive_amount(object, QStringLiteral("specialPrice"))),
      isMinorPurchasable(tvc_json_bool_value(object, QStringLiteral("isMinorPurchasable"))),
      accountNo(::number(object, "accountNo")),
      channelNo(::number(object, "channelNo")),
      key(text(object, "key")),
      productName(text(object, "productName")),
      image(text(object, "image")),
      mallName(text(object, "mallName")),
      productStatus(text(object, "productStatus")),
      productEndUrl(text(object, "productEndUrl")),
      price(tvc_json_double_value(object, QStringLiteral("price"))),
      discountRate(tvc_json_double_value(object, QStringLiteral("discountRate"))),
      specialPrice(tvc_json_double_value(object, QStringLiteral("specialPrice"))),
      wholeCategoryId(text(object, "wholeCategoryId")),
      wholeCategoryName(text(object, "wholeCategoryName"))
{
}

bool TVCKeltoShoppingLIVEAPI::ProductInfo::hasSaleDiscountRate() const
{
    return productStatus == QLatin1String("SALE") && hasDiscountRate;
}

bool TVCKeltoShoppingLIVEAPI::ProductInfo::hasSaleSpecialPrice() const
{
    return productStatus == QLatin1String("SALE") && hasSpecialPrice;
}

TVCKeltoShoppingLIVEAPI::LiveCategory::LiveCategory(const QJsonObject &object)
    : id(text(object, "id")),
      displayName(text(object, "displayName")),
      parentId(text(object, "parentId")),
      children(listOf<LiveCategory>(object, "children"))
{
}

TVCKeltoShoppingLIVEAPI::GetSelectiveAccountStore::GetSelectiveAccountStore(const QJsonObject &object)
    : channelNo(number(object, "channelNo")),
      channelName(text(object, "channelName")),
      windowIconImageUrl(text(object, "windowIconImageUrl")),
      representImageUrl(text(object, "representImageUrl"))
{
}

TVCKeltoShoppingLIVEAPI::KeltoShoppingUserInfo::KeltoShoppingUserInfo(const QJsonObject &object)
    : broadcastOwnerId(text(object, "broadcastOwnerId")),
      serviceId(text(object, "serviceId")),
      broadcasterId(text(object, "broadcasterId")),
      profileImageUrl(text(object, "profileImageUrl")),
      nickname(text(object, "nickname")),
      storeAccountNo(text(object, "storeAccountNo"))
{
}

TVCKeltoShoppingLIVEAPI::KeltoShoppingLivingInfo::KeltoShoppingLivingInfo(const QJsonObject &object)
    : title(text(object, "title")),
      status(text(object, "status")),
      releaseLevel(text(object, "releaseLevel")),
      id(text(object, "id")),
      streamSeq(text(object, "streamSeq")),
      publishUrl(text(object, "publishUrl")),
      standByImage(text(object, "standByImage")),
      broadcastType(text(object, "broadcastType")),
      shoppingProducts(listOf<ProductInfo>(object, "shoppingProducts")),
      broadcastEndUrl(text(object, "broadcastEndUrl")),
      displayType(text(object, "displayType")),
      displayCategory(object.value(QStringLiteral("displayCategory")).toObject()),
      description(text(object, "description")),
      externalExposeAgreementStatus(text(object, "externalExposeAgreementStatus")),
      searchable(tvc_json_bool_value(object, QStringLiteral("searchable")))
{
}

TVCKeltoShoppingLIVEAPI::ScheduleInfo::ScheduleInfo(const QJsonObject &object)
    : title(text(object, "title")),
      description(text(object, "description")),
      serviceName(text(object, "serviceName")),
      id(text(object, "id")),
      standByImage(text(object, "standByImage")),
      broadcasterId(text(object, "broadcasterId")),
      broadcastType(text(object, "broadcastType")),
      serviceId(text(object, "serviceId")),
      releaseLevel(text(object, "releaseLevel")),
      expectedStartDate(text(object, "expectedStartDate")),
      timeStamp(static_cast<int>(tvc_parse_iso_time(expectedStartDate))),
      startTimeUTC(tvc_format_time_utc(static_cast<uint>(timeStamp))),
      broadcastEndUrl(text(object, "broadcastEndUrl")),
      shoppingProducts(listOf<ProductInfo>(object, "shoppingProducts")),
      displayCategory(object.value(QStringLiteral("displayCategory")).toObject()),
      externalExposeAgreementStatus(text(object, "externalExposeAgreementStatus")),
      searchable(tvc_json_bool_value(object, QStringLiteral("searchable"))),
      highQualityAvailable(tvc_json_bool_value(object, QStringLiteral("highQualityAvailable")))
{
}

bool TVCKeltoShoppingLIVEAPI::ScheduleInfo::checkStartTime(int beforeSeconds, int afterSeconds) const
{
    if (timeStamp == 0 || expectedStartDate.isEmpty())
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 start = static_cast<qint64>(static_cast<uint>(timeStamp));
    return now - beforeSeconds <= start && start <= now + afterSeconds;
}

// ---- date and time texts

uint TVCKeltoShoppingLIVEAPI::toTimeStamp(const QDate &date, const QString &hour, const QString &minute, bool pm)
{
    const QString clock = QStringLiteral("%1:%2 %3").arg(hour, minute, pm ? QStringLiteral("PM") : QStringLiteral("AM"));
    const QTime time = QLocale::c().toTime(clock, QStringLiteral("hh:mm A"));
    return static_cast<uint>(QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch());
}

void TVCKeltoShoppingLIVEAPI::splitTimeStamp(uint seconds, QDate &date, QString &dateText, QString &hour,
                                             QString &minute, QString &ap)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QString joined =
        isKorean() ? QLocale(QLocale::Korean).toString(local, QStringLiteral("yyyy. MM. dd. ddd@hh@mm@AP"))
                   : QLocale(QLocale::English).toString(local, QStringLiteral("ddd, MMM dd, yyyy@hh@mm@AP"));
    const QStringList parts = joined.split(QLatin1Char('@'));
    if (parts.size() > 0)
        dateText = parts.at(0);
    if (parts.size() > 1)
        hour = parts.at(1);
    if (parts.size() > 2)
        minute = parts.at(2);
    if (parts.size() > 3)
        ap = parts.at(3);
    date = local.date();
}

QString TVCKeltoShoppingLIVEAPI::toDateText(uint seconds)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
    return isKorean() ? QLocale(QLocale::Korean).toString(date, QStringLiteral("yyyy. MM. dd. ddd"))
                      : QLocale(QLocale::English).toString(date, QStringLiteral("ddd, MMM dd, yyyy"));
}
