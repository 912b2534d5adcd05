#pragma once
// The background-music items of the scenes as the music dock sees them, and the main window's
// answers about them, which the main window registers (the dock sits below it).

#include <QMetaType>
#include <QString>

#include <obs.h>

#include <functional>
#include <utility>
#include <vector>

// (source name, scene item) pairs, from the top of the source list down.
using BgmSourceVecType = std::vector<std::pair<QString, obs_sceneitem_t *>>;
Q_DECLARE_OPAQUE_POINTER(obs_sceneitem_t *)
Q_DECLARE_METATYPE(BgmSourceVecType)

struct TVCBgmHost {
    // The background-music items of every scene of the current collection.
    std::function<BgmSourceVecType()> enumAllBgmSource;
    // Those of the current scene.
    std::function<BgmSourceVecType()> currentSceneBgmSourceList;
    // The top-most selected and visible one of the source list; false when there is none.
    std::function<bool(QString &name, quint64 &item)> selectBgmSourceName;
    // Ends the state, load and properties forwarders of a source ("media_restart" stays).
    std::function<void(obs_source_t *source)> disconnectMediaSignals;

    // What the main window registered; empty functions before.
    static TVCBgmHost &Get();
    static void Register(const TVCBgmHost &host);
};

// The id of a background-music source.
inline constexpr const char *kBgmSourceId = "talvo_bgm_source";
