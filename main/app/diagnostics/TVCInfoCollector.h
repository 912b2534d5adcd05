#pragma once
// Writes a JSON picture of the user's set-up into the log (scenes with their items, mixer state,
// settings and filters; the global audio devices; an output's encoders), so that a support
// engineer can read what the studio held when an output started or stopped.

#include <QObject>
#include <QString>

#include <obs.hpp>

#include <string>

class TVCInfoCollector : public QObject {
    Q_OBJECT

public:
    TVCInfoCollector() = delete;

    // One block under "main/info-collector"; output may be null (no "encoders[" member). The
    // first block of the process is titled "Init App" whatever title is given.
    static void logMsg(std::string title, OBSOutput output);
    // The source's filters as indented JSON ({"filter[k]": [...]}); empty without filters.
    static QString FiltersText(obs_source_t *source);
};
