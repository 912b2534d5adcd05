#pragma once
// One song of a background-music playlist or of the free music library, the display states that
// travel with it through the playlist model, and its form in libobs data objects.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>

struct obs_data;
typedef struct obs_data obs_data_t;

// Display state of a playlist row.
enum MediaStatus { MediaStatusNormal = 0, MediaStatusOpening = 1, MediaStatusPlaying = 2, MediaStatusPaused = 3,
                   MediaStatusInvalid = 4 };
// Paint request of a row: 1 paints it once hovered (a row was deleted under the pointer).
enum RowStatus { RowStatusNormal = 0, RowStatusHovered = 1 };
// Drop mark of a row during an internal drag.
enum DropIndicator { DropIndicatorNone = 0, DropIndicatorTop = 1, DropIndicatorBottom = 2 };

class TVCBgmItemData {
public:
    QString title;
    QString producer;
    QString group;
    // 0, 1 and 2: the 15, 30 and 60 second cuts; 3 the full song; for a local file its
    // occurrence number in the playlist; -1 never filled.
    int duration_type = -1;
    bool is_local_file = false;
    bool is_current = false;
    bool is_disable = false;
    bool has_cover = false;
    QString cover_path;
    MediaStatus media_status = MediaStatusNormal;
    DropIndicator drop_indicator = DropIndicatorNone;
    RowStatus row_status = RowStatusNormal;

    // The URL and duration (seconds) of a duration type: the cut's slot for 0, 1 and 2, the full
    // slot for any other value.
    QString GetUrl(int type) const;
    int GetDuration(int type) const;
    // The item's own: those of its duration_type.
    QString GetUrl() const { return GetUrl(duration_type); }
    int GetDuration() const { return GetDuration(duration_type); }
    // Enters a new non-empty url into the URL map with its type (the first type wins), then
    // writes the slot of type.
    void SetUrl(const QString &url, int type);
    void SetDuration(int type, int seconds);
    // Every URL given to SetUrl with the duration type it was first given for.
    const QMap<QString, int> &UrlDurationTypes() const { return url_types; }

    // The same playlist entry: equal URLs of their own types and equal types.
    bool IsSameEntry(const TVCBgmItemData &other) const;

    // The data-object form the background-music source speaks.
    void WriteTo(obs_data_t *data) const;
    // A default item for no data object.
    static TVCBgmItemData ReadFrom(obs_data_t *data);
    // The array key of data, in array order; empty when absent.
    static QVector<TVCBgmItemData> ReadList(obs_data_t *data, const char *key = "play list");
    static void WriteList(obs_data_t *data, const QVector<TVCBgmItemData> &items, const char *key = "play list");

    // Registers the record, its vector and the three enumerations with Qt's meta-type system.
    static void RegisterMetaTypes();

private:
    static int Slot(int type);
    QString urls[4];
    int durations[4] = {0, 0, 0, 0};
    QMap<QString, int> url_types;
};

Q_DECLARE_METATYPE(TVCBgmItemData)
Q_DECLARE_METATYPE(MediaStatus)
Q_DECLARE_METATYPE(RowStatus)
Q_DECLARE_METATYPE(DropIndicator)
