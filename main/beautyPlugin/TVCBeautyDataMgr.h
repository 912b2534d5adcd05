#pragma once
// The face-beauty presets of the studio in memory: the presets read from the user's preset files
// and the custom ones of the scene collection, by their filter id.

#include <QList>
#include <QMap>
#include <QString>

#include <obs.h>

// One preset; the values are those of its "default" object in the collection file.
struct BeautyPresetConfig {
    QString baseId;
    QString filterId;
    bool beautyOn = false;
    int filterIndex = 0;
    int filterType = 0;
    bool isCurrent = false;
    bool isCustom = false;
    int skinValue = 100;
    int chinValue = 0;
    int cheekValue = 0;
    int cheekboneValue = 0;
    int eyeValue = 0;
    int noseValue = 0;
    // A camera's current slider values of the preset (its record's "custom" object).
    int customSkinValue = 100;
    int customChinValue = 0;
    int customCheekValue = 0;
    int customCheekboneValue = 0;
    int customEyeValue = 0;
    int customNoseValue = 0;

    bool operator==(const BeautyPresetConfig &other) const;
};

class TVCBeautyDataMgr {
public:
    static TVCBeautyDataMgr *instance();

    // Stores the preset under its filter id, replacing one stored there before.
    void AddPresetConfig(const BeautyPresetConfig &preset);
    // Every preset, ordered by filter index, then filter id.
    QList<BeautyPresetConfig> GetPresetList() const;
    // The custom presets that the collection writer appends, in the order of GetPresetList.
    QList<BeautyPresetConfig> GetCustomPresetList() const;
    // The stored preset; a default one carrying the id when there is none.
    BeautyPresetConfig GetPresetByFilterId(const QString &filterId) const;
    void Clear();

    // The beauty settings kept for a camera, by its source's name: true when the source has
    // them; default ones are made for a source that has none.
    bool HasBeautyConfig(obs_sceneitem_t *item);
    // Whether the source has settings, without making any.
    bool ExistBeautyConfig(const QString &sourceName) const { return m_sourceConfigs.contains(sourceName); }
    void SetSourceConfigs(obs_sceneitem_t *item, const QList<BeautyPresetConfig> &configs);
    QList<BeautyPresetConfig> GetSourceConfigs(const QString &sourceName) const
    {
        return m_sourceConfigs.value(sourceName);
    }
    void DeleteBeautyConfig(obs_sceneitem_t *item);

private:
    QMap<QString, BeautyPresetConfig> m_presets;
    QMap<QString, QList<BeautyPresetConfig>> m_sourceConfigs;
};
