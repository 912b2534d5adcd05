#pragma once
// The editor of a frame-rate property: a common rate (simple), a numerator and denominator
// (rational) or one of the property's named options, with the resulting rate and frame interval.

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <obs.hpp>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QStackedWidget;
class SpinBoxIgnoreScroll;
class TVCComboBox;

using frame_rate_range_t = std::pair<media_frames_per_second, media_frames_per_second>;
using frame_rate_ranges_t = std::vector<frame_rate_range_t>;

struct frame_rate_tag {
    int type = 0; // 0 simple, 1 rational, 2 named option
    QString val;  // the option name of type 2
};
Q_DECLARE_METATYPE(frame_rate_tag)
Q_DECLARE_METATYPE(media_frames_per_second)

// interval(max) <= interval(rate) <= interval(min); a rate with a zero side is in no range.
bool RateInRange(const media_frames_per_second &rate, const frame_rate_range_t &range);
// The rate itself when a range holds it; otherwise, unless exact, a range end within a
// hundred-thousandth of its interval (a later range may replace an earlier match).
std::pair<bool, media_frames_per_second> MatchRateToRanges(const media_frames_per_second &rate,
                                                           const frame_rate_ranges_t &ranges, bool exactOnly);
// Adds the range ends to a list ordered by falling rate, skipping ends within 0.01 fps of an entry.
void MergeRangeEnds(std::vector<std::pair<QString, media_frames_per_second>> &list, const frame_rate_ranges_t &ranges);

class TVCFrameRatePropertyWidget : public QWidget {
    Q_OBJECT
    friend class TVCPropertiesView;
    friend class tst_properties_view;

public:
    explicit TVCFrameRatePropertyWidget(QWidget *parent = nullptr);

    QWidget *BuildFrameRateWidget(obs_property_t *prop, bool &warning, const char *option,
                                  std::optional<media_frames_per_second> rate, frame_rate_ranges_t ranges);
    QWidget *BuildSimplePage(bool &matched, std::optional<media_frames_per_second> rate);
    QWidget *BuildRationalPage(bool &matched, std::optional<media_frames_per_second> rate);
    void UpdateInfoLabels();
    void UpdateRangeLabels();
    void SyncSimplePage(std::optional<media_frames_per_second> rate);
    void SyncRationalPage(std::optional<media_frames_per_second> rate);
    bool ApplySimpleRate(obs_data_item_t **item, std::optional<media_frames_per_second> stored);
    bool ApplyRationalRate(obs_data_item_t **item, std::optional<media_frames_per_second> stored);
    // The change handler: writes the editor's choice under name; false when nothing was written.
    bool ApplyChange(const char *name, obs_data_t *settings);

    bool isSyncing() const { return syncing; }

private:
    frame_rate_ranges_t rateRanges;
    TVCComboBox *modeCombo = nullptr;
    QStackedWidget *modeStack = nullptr;
    QWidget *infoBox = nullptr;
    QLabel *fpsLabel = nullptr;
    QLabel *intervalLabel = nullptr;
    QLabel *minRateLabel = nullptr;
    QLabel *maxRateLabel = nullptr;
    TVCComboBox *simpleCombo = nullptr;
    TVCComboBox *rangeCombo = nullptr;
    SpinBoxIgnoreScroll *numeratorSpin = nullptr;
    SpinBoxIgnoreScroll *denominatorSpin = nullptr;
    bool syncing = false;
    QString rateName;
    OBSData settingsData;
    QPointer<QLabel> rowLabel;
};
