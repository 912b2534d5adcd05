/*
 * Turns the service's JSON objects into profile and board records, writes a profile back out as a
 * map for the channel record, and hands out the single region-data object. The constructors read
 * by key with a typed conversion, so a missing or wrongly typed value becomes an empty string, 0,
 * false or an empty array instead of an error.
 */
#include "ZorbiRecords.h"

namespace {

// Line breaks become spaces so a title stays on one row of a menu: "a\nb" gives "a b".
QString oneLine(const QJsonValue &value)
{
    return value.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

ZorbiProfile::ZorbiProfile(const QJsonObject &json)
    : memberId(json.value(QStringLiteral("memberId")).toString()),
      channelCode(json.value(QStringLiteral("channelCode")).toString()),
      nickname(json.value(QStringLiteral("nickname")).toString()),
      joined(json.value(QStringLiteral("joined")).toBool(false)),
      profileImageUrl(json.value(QStringLiteral("profileImageUrl")).toString()),
      memberType(json.value(QStringLiteral("memberType")).toString()),
      officialProfileType(json.value(QStringLiteral("officialProfileType")).toString()),
      hasMultiProfiles(json.value(QStringLiteral("hasMultiProfiles")).toBool(false)),
      officialName(json.value(QStringLiteral("officialName")).toString())
{
}

QVariantMap ZorbiProfile::profileToVariantMap() const
{
    return {{QStringLiteral("memberId"), memberId},
            {QStringLiteral("channelCode"), channelCode},
            {QStringLiteral("joined"), joined},
            {QStringLiteral("nickname"), nickname},
            {QStringLiteral("profileImageUrl"), profileImageUrl},
            {QStringLiteral("officialProfileType"), officialProfileType},
            {QStringLiteral("hasMultiProfiles"), hasMultiProfiles},
            {QStringLiteral("officialName"), officialName}};
}

ZorbiBoard::ZorbiBoard(const QJsonObject &json, bool groupTitleRow)
{
    // A group title leaves before the board keys are read, so boardId stays 0, isChosen() is false
    // and expose keeps its default of true.
    if (groupTitleRow) {
        isGroupTitle = 1;
        title = groupTitle = oneLine(json.value(QStringLiteral("groupTitle")));
        return;
    }
    // A missing or non-integer id gives 0, which isChosen() treats as no board.
    boardId = json.value(QStringLiteral("boardId")).toInt(0);
    title = oneLine(json.value(QStringLiteral("title")));
    boardType = json.value(QStringLiteral("boardType")).toString();
    channelCode = json.value(QStringLiteral("channelCode")).toString();
    readAllowedLabel = json.value(QStringLiteral("readAllowedLabel")).toString();
    payRequired = json.value(QStringLiteral("payRequired")).toBool(false);
    expose = json.value(QStringLiteral("expose")).toBool(false);
    includedCountries = json.value(QStringLiteral("includedCountries")).toArray();
    excludedCountries = json.value(QStringLiteral("excludedCountries")).toArray();
}

ZorbiRegionData &ZorbiRegionData::instance()
{
    static ZorbiRegionData data;
    return data;
}
