#pragma once
// The face-beauty presets in memory: the built-in presets of the preset files, the custom ones of
// the scene collection, and per camera scene item the list of presets as that camera uses them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <obs.hpp>

#include <map>

// The five face-shape strengths of a preset, in percent.
struct FaceValues {
    int chin = 0;
    int cheek = 0;
    int cheekbone = 0;
    int eye = 0;
    int nose = 0;

    bool operator==(const FaceValues &other) const;
    bool operator!=(const FaceValues &other) const { return !(*this == other); }
};

// One preset as applied to one camera.
struct BeautyConfig {
    bool beautyOn = false;
    int defaultSkinValue = 100;
    int customSkinValue = 0;
    QString filterId;
    QString baseId;
    FaceValues defaultValues;
    FaceValues customValues;
    bool isCurrent = false;
    bool isCustom = false;
    // Column of the preset's icon: 0 built-in, 1 to 3 custom.
    int filterIndex = 0;
    // Position of the built-in preset in load order, the row of its icon.
    int filterType = 0;

    bool operator==(const BeautyConfig &other) const;
    bool operator!=(const BeautyConfig &other) const { return !(*this == other); }
};

// (list key, record) pairs; the key is always the record's filterId.
using BeautyConfigList = QList<QPair<QString, BeautyConfig>>;

class TVCBeautyDataMgr {
public:
    // Ordered by the item's address, which carries no meaning; the map holds a reference.
    using SourceConfigMap = std::map<OBSSceneItem, BeautyConfigList>;

    static TVCBeautyDataMgr *instance();

    // ---- built-in and custom presets
    void AddBeautyPresetConfig(const QString &filterId, BeautyConfig config);
    void AddPresetConfig(const QString &name, BeautyConfig config);
    void ClearBeautyPresetConfig();
    const BeautyConfigList &GetBeautyPresetList() const { return beautyPresetConfig; }
    const BeautyConfigList &GetCustomPresetList() const { return m_customPresets; }
    // The default record (logged) when no built-in preset has the id.
    BeautyConfig GetPresetByFilterId(const QString &filterId) const;
    bool DeleteCustomPresetConfig(const QString &filterId);
    bool RenameCustomPresetConfig(const QString &oldId, const QString &newId);
    // One preset file into config; false (logged) for empty data or a document without "ID" or
    // "models".
    bool ParsePresetJson(const QByteArray &data, BeautyConfig &config) const;

    // ---- per scene item lists
    // True when the item has a list; otherwise builds one (false when there is nothing to build
    // it from). A new item of a source that another item already shows takes that item's list.
    bool HasBeautyConfig(const OBSSceneItem &item);
    // Whether the item has a list, without making one.
    bool ExistBeautyConfig(const OBSSceneItem &item) const;
    // Stores config under filterId in the item's list and in the same entries of every other
    // item of the same source.
    void SetBeautyConfig(const OBSSceneItem &item, const QString &filterId, const BeautyConfig &config);
    void SetSourceConfigs(const OBSSceneItem &item, const QList<BeautyConfig> &configs);
    bool GetBeautyConfig(const OBSSceneItem &item, const QString &filterId, BeautyConfig &config) const;
    BeautyConfigList GetSourceConfigs(const OBSSceneItem &item) const;
    SourceConfigMap GetAllSourceConfigs() const { return m_sourceConfigs; }
    bool IsFilterIdExisted(const OBSSceneItem &item, const QString &filterId) const;
    QString GetCurrentFilterId(const OBSSceneItem &item) const;
    QString GetCurrentBaseId(const OBSSceneItem &item) const;
    int GetCustomCount(const OBSSceneItem &item) const;
    // base + "-" + the smallest number from 1 that no entry of the item's list is listed under.
    QString GetUniqueCustomName(const OBSSceneItem &item, const QString &base) const;
    // The icon column (1 to 3) least used by custom presets of baseId; -1 without a list.
    int GetNextCustomIndex(const OBSSceneItem &item, const QString &baseId) const;
    void SetCurrentFilter(const OBSSceneItem &item, const QString &filterId, bool current);
    void SetBeautyOn(const OBSSceneItem &item, bool on);
    bool ResetBeautyConfig(const OBSSceneItem &item, const QString &filterId);
    // Appends to every item's list (not current on the others); no mirroring.
    void AddFilterToSources(const OBSSceneItem &item, const QString &filterId, const BeautyConfig &config);
    bool RenameSourceFilter(const QString &oldId, const QString &newId);
    bool DeleteFilterFromSources(const QString &filterId);
    bool DeleteBeautyConfig(const OBSSceneItem &item);
    // Every entry's defaults again from the built-in preset of its baseId.
    void UpdateDefaultValues();
    // Empties the per-item lists and the custom presets; the built-in presets stay.
    void Clear();

private:
    TVCBeautyDataMgr() = default;
    ~TVCBeautyDataMgr();

    SourceConfigMap m_sourceConfigs;
    BeautyConfigList m_customPresets;
    BeautyConfigList beautyPresetConfig;
};
