#include "TVCBeautyHelper.h"

#include "frontkit-callbacks.h"
#include "tracelog.h"

#include <algorithm>

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QString>

namespace {

const char *kModule = "main/beauty";

struct ValueKey {
    const char *key;
    int BeautyPresetConfig::*value;
};

const ValueKey kValues[] = {
    {"skin_value", &BeautyPresetConfig::skinValue},     {"chin_value", &BeautyPresetConfig::chinValue},
    {"cheek_value", &BeautyPresetConfig::cheekValue},   {"cheekbone_value", &BeautyPresetConfig::cheekboneValue},
    {"eye_value", &BeautyPresetConfig::eyeValue},       {"nose_value", &BeautyPresetConfig::noseValue},
};

const ValueKey kCustomValues[] = {
    {"skin_value", &BeautyPresetConfig::customSkinValue},   {"chin_value", &BeautyPresetConfig::customChinValue},
    {"cheek_value", &BeautyPresetConfig::customCheekValue}, {"cheekbone_value", &BeautyPresetConfig::customCheekboneValue},
    {"eye_value", &BeautyPresetConfig::customEyeValue},     {"nose_value", &BeautyPresetConfig::customNoseValue},
};

// The preset files of a folder, listed again only when the folder's entries changed (every
// collection load asks); the files themselves are read each time.
QStringList presetFileNames(const QString &folder)
{
    struct Listing {
        qint64 modified = -1;
        bool settled = false;
        QStringList names;
    };
    static QHash<QString, Listing> listings;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
    Listing &listing = listings[folder];
    if (listing.modified != modifiedMs || !listing.settled) {
        listing.names = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        listing.modified = modifiedMs;
        // A change in the same clock tick as the listing would keep the time: such a listing
        // is made again next time.
        listing.settled = QDateTime::currentMSecsSinceEpoch() - modifiedMs > 100;
    }
    return listing.names;
}

} // namespace

void TVCBeautyHelper::ReadValues(obs_data_t *values, BeautyPresetConfig &preset, bool custom)
{
    for (const ValueKey &entry : custom ? kCustomValues : kValues) {
        if (obs_data_has_user_value(values, entry.key))
            preset.*entry.value = int(obs_data_get_int(values, entry.key));
    }
}

void TVCBeautyHelper::CheckImages()
{
    const QDir folder(tvc_get_user_path(QStringLiteral("TalvoCast/beauty/images")));
    const QStringList images = folder.exists() ? folder.entryList(QDir::Files) : QStringList();
    for (const BeautyPresetConfig &preset : TVCBeautyDataMgr::instance()->GetPresetList()) {
        if (preset.isCustom)
            continue;
        const bool found = std::any_of(images.begin(), images.end(),
                                       [&preset](const QString &name) { return name.startsWith(preset.filterId + '.'); });
        if (!found)
            tvc_warn(false, kModule, __FILE__, __LINE__, 1, "beauty image of %s is missing",
                     preset.filterId.toUtf8().constData());
    }
}

bool TVCBeautyHelper::PresetFromData(obs_data_t *record, BeautyPresetConfig &preset)
{
    obs_data_t *values = record ? obs_data_get_obj(record, "default") : nullptr;
    if (!values)
        return false;
    BeautyPresetConfig read;
    read.baseId = QString::fromUtf8(obs_data_get_string(record, "base_id"));
    read.filterId = QString::fromUtf8(obs_data_get_string(record, "filter_id"));
    read.beautyOn = obs_data_get_bool(record, "beauty_on");
    read.filterIndex = static_cast<int>(obs_data_get_int(record, "filter_index"));
    read.filterType = static_cast<int>(obs_data_get_int(record, "filter_type"));
    read.isCurrent = obs_data_get_bool(record, "is_current");
    read.isCustom = obs_data_get_bool(record, "is_custom");
    for (const ValueKey &entry : kValues) {
        if (obs_data_has_user_value(values, entry.key))
            read.*entry.value = static_cast<int>(obs_data_get_int(values, entry.key));
    }
    obs_data_release(values);
    preset = read;
    return true;
}

obs_data_t *TVCBeautyHelper::PresetToData(const BeautyPresetConfig &preset)
{
    obs_data_t *record = obs_data_create();
    obs_data_set_string(record, "base_id", preset.baseId.toUtf8().constData());
    obs_data_set_bool(record, "beauty_on", preset.beautyOn);
    obs_data_set_string(record, "filter_id", preset.filterId.toUtf8().constData());
    obs_data_set_int(record, "filter_index", preset.filterIndex);
    obs_data_set_int(record, "filter_type", preset.filterType);
    obs_data_set_bool(record, "is_current", preset.isCurrent);
    obs_data_set_bool(record, "is_custom", preset.isCustom);
    obs_data_t *values = obs_data_create();
    for (const ValueKey &entry : kValues)
        obs_data_set_int(values, entry.key, preset.*entry.value);
    obs_data_set_obj(record, "default", values);
    obs_data_release(values);
    return record;
}

void TVCBeautyHelper::LoadBeautyConfig(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "cannot make the beauty folder %s", folder.toUtf8().constData());
        return;
    }
    for (const QString &name : presetFileNames(folder)) {
        const QByteArray path = dir.filePath(name).toUtf8();
        obs_data_t *record = obs_data_create_from_json_file(path.constData());
        BeautyPresetConfig preset;
        if (PresetFromData(record, preset))
            TVCBeautyDataMgr::instance()->AddPresetConfig(preset);
        else
            tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Load %s Failed.", path.constData());
        obs_data_release(record);
    }
}
