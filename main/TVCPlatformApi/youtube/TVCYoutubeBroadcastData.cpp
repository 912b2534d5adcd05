/*
 * Turns YouTube's JSON resources into the program's broadcast record and translates between
 * latency codes and their texts. A record starts from a liveBroadcast resource, and setVideoExtras
 * later adds what only the video resource holds. Absent fields do not stop the parsing; they
 * become empty texts, false or empty objects. The extras are kept so that an update can send them
 * back along with the program's own values.
 */
#include "TVCYoutubeBroadcastData.h"

#include "TVCDateTime.h"

#include <QJsonArray>

namespace {

// A missing key and a value that is not a string both read as an empty text.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// Code 0 and any code outside 1 and 2 give "low", so there is always a text to send.
QString TVCYoutubeBroadcastData::latencyText(int latency)
{
    switch (latency) {
    case 1:
        return QStringLiteral("normal");
    case 2:
        return QStringLiteral("ultraLow");
    default:
        return QStringLiteral("low");
    }
}

// The comparison is exact and case-sensitive: "ultraLow" gives 2, "ultralow" gives 0.
int TVCYoutubeBroadcastData::latencyFromText(const QString &text)
{
    if (text == QLatin1String("normal"))
        return 1;
    if (text == QLatin1String("ultraLow"))
        return 2;
    return 0;
}

TVCYoutubeBroadcastData TVCYoutubeBroadcastData::fromBroadcastJson(const QJsonObject &broadcast)
{
    TVCYoutubeBroadcastData data;
    const QJsonObject snippet = broadcast.value(QStringLiteral("snippet")).toObject();
    const QJsonObject details = broadcast.value(QStringLiteral("contentDetails")).toObject();
    const QJsonObject status = broadcast.value(QStringLiteral("status")).toObject();
    data.id = text(broadcast, "id");
    data.title = text(snippet, "title");
    data.description = text(snippet, "description");
    data.startTimeText = snippet.contains(QStringLiteral("scheduledStartTime")) ? text(snippet, "scheduledStartTime")
                                                                                : text(snippet, "publishedAt");
    // The epoch text stands for no start time. It is cleared before the parsing below, so that the
    // number and both display texts derive from the emptied value.
    if (data.startTimeText == QLatin1String("1970-01-01T00:00:00Z"))
        data.startTimeText.clear();
    data.startTime = tvc_parse_iso_time_utc(data.startTimeText);
    data.startTimeUtcText = tvc_format_time_utc(data.startTime);
    data.startTimeShortText = tvc_format_time_short(data.startTime);
    data.liveChatId = text(snippet, "liveChatId");
    data.parseThumbnails(snippet);
    data.boundStreamId = text(details, "boundStreamId");
    data.enableAutoStart = details.value(QStringLiteral("enableAutoStart")).toBool();
    data.enableAutoStop = details.value(QStringLiteral("enableAutoStop")).toBool();
    data.latency = latencyFromText(text(details, "latencyPreference"));
    // Captions count as off for this one text; every other value, and an absent field, counts as
    // on.
    data.isCaptionsOn = text(details, "closedCaptionsType") != QLatin1String("closedCaptionsDisabled");
    data.contentDetails = details;
    data.privacyStatus = text(status, "privacyStatus");
    data.madeForKids = status.value(QStringLiteral("madeForKids")).toBool();
    data.isKidsSet = true;
    data.isNormalLive = false;
    return data;
}

void TVCYoutubeBroadcastData::setVideoExtras(const QJsonObject &video)
{
    QJsonObject status = video.value(QStringLiteral("status")).toObject();
    // The program writes these keys from its own fields; removed here, an old value cannot come
    // back through the extras.
    for (const char *key : {"uploadStatus", "privacyStatus", "madeForKids", "selfDeclaredMadeForKids"})
        status.remove(QLatin1String(key));
    statusExtras = status;
    const QJsonObject snippet = video.value(QStringLiteral("snippet")).toObject();
    const QString language = text(snippet, "defaultLanguage");
    // A language kept from an earlier call has to go when the video no longer has one; the tags
    // below are overwritten in any case, with an empty array if there are none.
    if (language.isEmpty())
        snippetExtras.remove(QStringLiteral("defaultLanguage"));
    else
        snippetExtras.insert(QStringLiteral("defaultLanguage"), language);
    snippetExtras.insert(QStringLiteral("tags"), snippet.value(QStringLiteral("tags")).toArray());
}

void TVCYoutubeBroadcastData::parseThumbnails(const QJsonObject &snippet)
{
    const QJsonObject thumbnails = snippet.value(QStringLiteral("thumbnails")).toObject();
    // Without a medium picture the URL held so far stays.
    if (thumbnails.contains(QStringLiteral("medium")))
        thumbnailUrl = thumbnails.value(QStringLiteral("medium")).toObject().value(QStringLiteral("url")).toString();
}
