/*
 * Keeps a song's URLs and durations in four slots chosen by duration type, and converts songs to
 * and from libobs data objects. Slot is the single mapping that the getters and setters go
 * through, so the index stays within the arrays whatever the type. ReadList and WriteList handle
 * whole arrays by calling ReadFrom and WriteTo for each element, and release every reference they
 * obtain.
 */
#include "TVCBgmItemData.h"

#include <obs.h>

// Types 0, 1 and 2 map to themselves and everything else shares slot 3, so both -1 and 7 give 3.
int TVCBgmItemData::Slot(int type)
{
    return type >= 0 && type <= 2 ? type : 3;
}

QString TVCBgmItemData::GetUrl(int type) const
{
    return urls[Slot(type)];
}

int TVCBgmItemData::GetDuration(int type) const
{
    return durations[Slot(type)];
}

void TVCBgmItemData::SetUrl(const QString &url, int type)
{
    // The map keeps the type a URL was first given for, while the slot is overwritten each time.
    // An empty url clears the slot but adds nothing to the map.
    if (!url.isEmpty() && !url_types.contains(url))
        url_types.insert(url, type);
    urls[Slot(type)] = url;
}

void TVCBgmItemData::SetDuration(int type, int seconds)
{
    durations[Slot(type)] = seconds;
}

bool TVCBgmItemData::IsSameEntry(const TVCBgmItemData &other) const
{
    // The type matters as well as the URL: the same local file entered twice has different
    // occurrence numbers, so its entries stay distinct.
    return duration_type == other.duration_type && GetUrl() == other.GetUrl();
}

void TVCBgmItemData::WriteTo(obs_data_t *data) const
{
    if (!data)
        return;
    obs_data_set_string(data, "title", title.toUtf8().constData());
    obs_data_set_string(data, "producer", producer.toUtf8().constData());
    // Only the URL and duration of the item's own type are written; the other slots do not survive
    // a round trip.
    obs_data_set_string(data, "music", GetUrl().toUtf8().constData());
    // Both numbers are stored as decimal text, so ReadFrom has to parse them from strings.
    obs_data_set_string(data, "duration_type", QByteArray::number(duration_type).constData());
    obs_data_set_string(data, "duration", QByteArray::number(GetDuration()).constData());
    obs_data_set_string(data, "group", group.toUtf8().constData());
    obs_data_set_string(data, "cover_path", cover_path.toUtf8().constData());
    obs_data_set_bool(data, "is_local_file", is_local_file);
    obs_data_set_bool(data, "has_cover", has_cover);
    obs_data_set_bool(data, "is_current", is_current);
    obs_data_set_bool(data, "is_disable", is_disable);
}

TVCBgmItemData TVCBgmItemData::ReadFrom(obs_data_t *data)
{
    TVCBgmItemData item;
    if (!data)
        return item;
    item.title = QString::fromUtf8(obs_data_get_string(data, "title"));
    item.producer = QString::fromUtf8(obs_data_get_string(data, "producer"));
    // Must be read before the URL and duration, because it decides which slot they go into. Text
    // that is not a number becomes 0.
    item.duration_type = QByteArray(obs_data_get_string(data, "duration_type")).toInt();
    item.SetUrl(QString::fromUtf8(obs_data_get_string(data, "music")), item.duration_type);
    item.SetDuration(item.duration_type, QByteArray(obs_data_get_string(data, "duration")).toInt());
    item.cover_path = QString::fromUtf8(obs_data_get_string(data, "cover_path"));
    item.is_local_file = obs_data_get_bool(data, "is_local_file");
    item.has_cover = obs_data_get_bool(data, "has_cover");
    item.is_current = obs_data_get_bool(data, "is_current");
    item.is_disable = obs_data_get_bool(data, "is_disable");
    return item;
}

QVector<TVCBgmItemData> TVCBgmItemData::ReadList(obs_data_t *data, const char *key)
{
    QVector<TVCBgmItemData> items;
    obs_data_array_t *array = data ? obs_data_get_array(data, key) : nullptr;
    const size_t count = array ? obs_data_array_count(array) : 0;
    for (size_t i = 0; i < count; ++i) {
        obs_data_t *element = obs_data_array_item(array, i);
        items.append(ReadFrom(element));
        // obs_data_array_item returns a new reference, which has to be released for each element
        // once its values are copied.
        obs_data_release(element);
    }
    // libobs accepts null here, so a missing array needs no separate branch.
    obs_data_array_release(array);
    return items;
}

void TVCBgmItemData::WriteList(obs_data_t *data, const QVector<TVCBgmItemData> &items, const char *key)
{
    if (!data)
        return;
    obs_data_array_t *array = obs_data_array_create();
    for (const TVCBgmItemData &item : items) {
        obs_data_t *element = obs_data_create();
        item.WriteTo(element);
        obs_data_array_push_back(array, element);
        // The array holds its own reference after the push, so the one from creation is given up
        // here; the same goes for the array once it is set on data.
        obs_data_release(element);
    }
    obs_data_set_array(data, key, array);
    obs_data_array_release(array);
}

void TVCBgmItemData::RegisterMetaTypes()
{
    // Qt needs these names registered to carry the types in queued signal arguments.
    qRegisterMetaType<TVCBgmItemData>("TVCBgmItemData");
    qRegisterMetaType<QVector<TVCBgmItemData>>("QVector<TVCBgmItemData>");
    qRegisterMetaType<MediaStatus>("MediaStatus");
    qRegisterMetaType<RowStatus>("RowStatus");
    qRegisterMetaType<DropIndicator>("DropIndicator");
}
