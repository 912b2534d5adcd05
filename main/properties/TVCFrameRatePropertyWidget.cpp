/*
 * Edits a frame rate setting in one of three modes: a list of usual rates, a free numerator and
 * denominator, or an option named by the source. The mode combo's entries carry a tag whose type
 * decides how ApplyChange writes. AddFrameRateProperty builds the editor from the stored value and
 * connects signals only afterwards, so filling in the controls does not count as an edit. Writing
 * from one rate page updates the other, while syncing blocks the signals this causes. The info
 * labels are read back from the settings, not from the controls.
 */
#include "TVCFrameRatePropertyWidget.h"

#include "SpinBoxIgnoreScroll.h"
#include "TVCComboBox.h"
#include "TVCPropertiesView.h"
#include "WidgetInfo.h"

#include "obs-ext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Sorted from fast to slow, which MergeRangeEnds needs of the list built from it. A name is given
// where the plain quotient would read badly: 30000/1001 is 29.97002997..., shown as 29.97.
const struct {
    media_frames_per_second rate;
    const char *name;
} kCommonRates[] = {
    {{60, 1}, nullptr},       {{60000, 1001}, "59.94"}, {{50, 1}, nullptr},      {{48, 1}, nullptr},
    {{30, 1}, nullptr},       {{30000, 1001}, "29.97"}, {{25, 1}, nullptr},      {{24, 1}, nullptr},
    {{24000, 1001}, "23.976"},
};

bool valid(const media_frames_per_second &rate)
{
    return rate.numerator && rate.denominator;
}

// Seconds per frame. A zero numerator gives infinity, as if the next frame never came, so no
// division by zero takes place.
double interval(const media_frames_per_second &rate)
{
    return rate.numerator ? double(rate.denominator) / rate.numerator : std::numeric_limits<double>::infinity();
}

double fps(const media_frames_per_second &rate)
{
    return rate.denominator ? double(rate.numerator) / rate.denominator : 0;
}

// Compares the fractions, not their values: 60/1 and 120/2 differ. Matching a stored rate to a
// list entry and detecting a change both depend on this.
bool operator==(const media_frames_per_second &a, const media_frames_per_second &b)
{
    return a.numerator == b.numerator && a.denominator == b.denominator;
}

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

frame_rate_tag currentTag(TVCComboBox *combo)
{
    return combo->currentData().value<frame_rate_tag>();
}

} // namespace

// Compares frame intervals, so the ends swap: the maximum rate gives the shortest interval. For
// 1/1 to 30/1 and a rate of 25/1 the test is 0.0333 <= 0.04 <= 1. Both ends belong to the range,
// and a rate with a zero side is in none.
bool RateInRange(const media_frames_per_second &rate, const frame_rate_range_t &range)
{
    if (!valid(rate))
        return false;
    const double i = interval(rate);
    return interval(range.second) <= i && i <= interval(range.first);
}

// A rate inside a range comes back unchanged. Otherwise, unless exactOnly is set, a range end
// whose interval is within 0.001% replaces it, so the caller gets a fraction the source itself
// named. With a maximum of 5994/100, 60000/1001 lies just outside: the intervals 0.01668335 and
// 0.01668333 differ by less than the tolerance of 0.00000017, and 5994/100 is returned. No match
// returns false with the rate as given.
std::pair<bool, media_frames_per_second> MatchRateToRanges(const media_frames_per_second &rate,
                                                           const frame_rate_ranges_t &ranges, bool exactOnly)
{
    std::pair<bool, media_frames_per_second> result{false, rate};
    if (!valid(rate))
        return result;
    const double i = interval(rate);
    const double tolerance = i * 0.00001;
    for (const auto &range : ranges) {
        if (RateInRange(rate, range))
            return {true, rate};
        if (exactOnly)
            continue;
        if (std::fabs(interval(range.second) - i) < tolerance)
            result = {true, range.second};
        else if (std::fabs(interval(range.first) - i) < tolerance)
            result = {true, range.first};
    }
    return result;
}

// Adds the range ends to a list that must already run from fast to slow, and keeps it so. Into 60,
// 30, 24 an end of 50 goes before 30, while 30.005 is dropped as less than 0.01 away from an
// entry. An end slower than the whole list goes last.
void MergeRangeEnds(std::vector<std::pair<QString, media_frames_per_second>> &list, const frame_rate_ranges_t &ranges)
{
    auto insert = [&list](const media_frames_per_second &rate) {
        const double f = fps(rate);
        for (auto it = list.begin(); it != list.end(); ++it) {
            const double g = fps(it->second);
            if (std::fabs(g - f) < 0.01)
                return;
            if (g <= f) {
                list.insert(it, {QString(), rate});
                return;
            }
        }
        list.push_back({QString(), rate});
    };
    for (const auto &range : ranges) {
        insert(range.first);
        insert(range.second);
    }
}

TVCFrameRatePropertyWidget::TVCFrameRatePropertyWidget(QWidget *parent) : QWidget(parent) {}

// Picks the starting mode in a fixed order: a matching option, then an entry of the simple list,
// then a range that holds the rate. If none fits, warning is set; it is not cleared otherwise. A
// stored rate then opens the rational page with its numbers, such as 90/1 against a range of 24 to
// 60, and no rate opens the simple page on its blank entry.
QWidget *TVCFrameRatePropertyWidget::BuildFrameRateWidget(obs_property_t *prop, bool &warning, const char *option,
                                                          std::optional<media_frames_per_second> rate,
                                                          frame_rate_ranges_t ranges)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    rateRanges = std::move(ranges);

    modeCombo = new TVCComboBox;
    // Types 0 and 1 stand at the same index as their pages in modeStack, so keep both orders in
    // step. Type 2 marks a named option, with the name in val.
    modeCombo->addItem(LookupText("Basic.PropertiesView.FPS.Simple"), QVariant::fromValue(frame_rate_tag{0, {}}));
    modeCombo->addItem(LookupText("Basic.PropertiesView.FPS.Rational"), QVariant::fromValue(frame_rate_tag{1, {}}));
    modeCombo->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    bool optionMatched = false;
    const size_t n = obs_property_frame_rate_options_count(prop);
    if (n > 0)
        modeCombo->insertSeparator(modeCombo->count());
    for (size_t i = 0; i < n; i++) {
        const char *name = obs_property_frame_rate_option_name(prop, i);
        modeCombo->addItem(QString::fromUtf8(obs_property_frame_rate_option_description(prop, i)),
                           QVariant::fromValue(frame_rate_tag{2, QString::fromUtf8(name)}));
        if (option && name && strcmp(name, option) == 0) {
            modeCombo->setCurrentIndex(modeCombo->count() - 1);
            optionMatched = true;
        }
    }
    layout->addWidget(modeCombo, 0, Qt::AlignTop);
    modeStack = new QStackedWidget;

    bool simpleMatched = false, rationalMatched = false, selected = false;
    modeStack->addWidget(BuildSimplePage(simpleMatched, rate));
    if (!optionMatched && simpleMatched) {
        modeStack->setCurrentIndex(0);
        modeCombo->setCurrentIndex(0);
        selected = true;
        modeStack->addWidget(BuildRationalPage(rationalMatched, rate));
    } else {
        modeStack->addWidget(BuildRationalPage(rationalMatched, rate));
        if (!optionMatched && rationalMatched) {
            modeStack->setCurrentIndex(1);
            modeCombo->setCurrentIndex(1);
            selected = true;
        }
    }
    modeStack->addWidget(new QWidget);
    if (optionMatched) {
        modeStack->setCurrentIndex(2);
    } else if (!selected) {
        const int page = rate ? 1 : 0;
        modeStack->setCurrentIndex(page);
        modeCombo->setCurrentIndex(page);
        warning = true;
    }
    layout->addWidget(modeStack, 0, Qt::AlignTop);

    infoBox = new QWidget;
    infoBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *infoLayout = new QVBoxLayout(infoBox);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    fpsLabel = new QLabel;
    intervalLabel = new QLabel;
    minRateLabel = new QLabel;
    maxRateLabel = new QLabel;
    for (QLabel *label : {minRateLabel, maxRateLabel}) {
        label->setVisible(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    for (QLabel *label : {fpsLabel, intervalLabel, minRateLabel, maxRateLabel})
        infoLayout->addWidget(label);
    layout->addWidget(infoBox, 0, Qt::AlignTop);
    setLayout(layout);
    return this;
}

QWidget *TVCFrameRatePropertyWidget::BuildSimplePage(bool &matched, std::optional<media_frames_per_second> rate)
{
    auto *page = new QWidget;
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    simpleCombo = new TVCComboBox;
    // The blank entry stands for no listed rate. Being first, it is what the combo shows until a
    // match is selected, and what SyncSimplePage falls back to at index 0.
    simpleCombo->addItem(QString(), QVariant::fromValue(media_frames_per_second{0, 0}));

    std::vector<std::pair<QString, media_frames_per_second>> list;
    for (const auto &common : kCommonRates) {
        // The entry stores match.second, which can be a range end close to the common rate, while
        // the text stays that of the common rate if it has a name. Without ranges nothing matches
        // and only the blank entry remains.
        auto match = MatchRateToRanges(common.rate, rateRanges, false);
        if (match.first)
            list.push_back({common.name ? QString::fromUtf8(common.name) : QString(), match.second});
    }
    MergeRangeEnds(list, rateRanges);
    for (const auto &entry : list) {
        const QString text = entry.first.isEmpty() ? shortest(fps(entry.second)) : entry.first;
        simpleCombo->addItem(text, QVariant::fromValue(entry.second));
        if (rate && *rate == entry.second) {
            simpleCombo->setCurrentIndex(simpleCombo->count() - 1);
            matched = true;
        }
    }
    layout->addWidget(simpleCombo, 0, Qt::AlignTop);
    return page;
}

QWidget *TVCFrameRatePropertyWidget::BuildRationalPage(bool &matched, std::optional<media_frames_per_second> rate)
{
    auto *page = new QWidget;
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QFormLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    rangeCombo = new TVCComboBox;
    // The first range that holds the rate is selected, even when a later one overlaps it. The item
    // data is the index into rateRanges, which the label and sync code look up again.
    for (size_t i = 0; i < rateRanges.size(); i++) {
        const auto &range = rateRanges[i];
        rangeCombo->addItem(QStringLiteral("%1 - %2").arg(shortest(fps(range.first)), shortest(fps(range.second))),
                            QVariant::fromValue<qulonglong>(i));
        if (rate && !matched && RateInRange(*rate, range)) {
            rangeCombo->setCurrentIndex(static_cast<int>(i));
            matched = true;
        }
    }
    layout->addRow(LookupText("Basic.PropertiesView.FPS.ValidFPSRanges"), rangeCombo);
    numeratorSpin = new SpinBoxIgnoreScroll;
    denominatorSpin = new SpinBoxIgnoreScroll;
    for (SpinBoxIgnoreScroll *spin : {numeratorSpin, denominatorSpin})
        spin->setRange(0, std::numeric_limits<int>::max());
    if (rate) {
        numeratorSpin->setValue(static_cast<int>(rate->numerator));
        denominatorSpin->setValue(static_cast<int>(rate->denominator));
    }
    layout->addRow(LookupText("Basic.Settings.Video.Numerator"), numeratorSpin);
    layout->addRow(LookupText("Basic.Settings.Video.Denominator"), denominatorSpin);
    return page;
}

void TVCFrameRatePropertyWidget::UpdateRangeLabels()
{
    const bool show = currentTag(modeCombo).type == 1 && rangeCombo->currentData().isValid() &&
                      rangeCombo->currentData().toULongLong() < rateRanges.size();
    if (show) {
        const auto &range = rateRanges[rangeCombo->currentData().toULongLong()];
        minRateLabel->setText(
            QStringLiteral("Min FPS: %1/%2").arg(range.first.numerator).arg(range.first.denominator));
        maxRateLabel->setText(
            QStringLiteral("Max FPS: %1/%2").arg(range.second.numerator).arg(range.second.denominator));
    }
    minRateLabel->setVisible(show);
    maxRateLabel->setVisible(show);
}

void TVCFrameRatePropertyWidget::UpdateInfoLabels()
{
    UpdateRangeLabels();
    const QByteArray name = rateName.toUtf8();
    obs_data_item_t *item = obs_data_item_byname(settingsData, name.constData());
    media_frames_per_second rate{};
    const char *option = nullptr;
    bool hasRate = obs_data_item_get_autoselect_frames_per_second(item, &rate, nullptr);
    if (!hasRate)
        hasRate = obs_data_item_get_frames_per_second(item, &rate, nullptr);
    obs_data_item_get_frames_per_second(item, nullptr, &option);
    const bool hasOption = option && *option;
    // A rate with a zero side is no rate: it is neither shown nor divided.
    if (hasRate && valid(rate)) {
        fpsLabel->setVisible(true);
        intervalLabel->setVisible(true);
        // Red means that neither an option nor a range covers the setting. The match is exact
        // here: a rate just past a range end, which the simple list would replace with that end,
        // still counts as outside.
        if (rowLabel)
            rowLabel->setStyleSheet(hasOption || MatchRateToRanges(rate, rateRanges, true).first
                                        ? QString()
                                        : QStringLiteral("QLabel { color: red; }"));
        fpsLabel->setText(QStringLiteral("FPS: %1").arg(shortest(fps(rate))));
        intervalLabel->setText(
            QStringLiteral("Frame Interval: %1\u00a0ms").arg(shortest(interval(rate) * 1000.0)));
    } else {
        fpsLabel->setVisible(false);
        intervalLabel->setVisible(false);
        if (rowLabel && !hasOption)
            rowLabel->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    }
    obs_data_item_release(&item);
}

// Selects the entry with the very same fraction, else the blank one. Typing 120/2 therefore shows
// blank even where 60 is listed as 60/1.
void TVCFrameRatePropertyWidget::SyncSimplePage(std::optional<media_frames_per_second> rate)
{
    if (rate && valid(*rate)) {
        for (int i = 0; i < simpleCombo->count(); i++) {
            if (simpleCombo->itemData(i).value<media_frames_per_second>() == *rate) {
                simpleCombo->setCurrentIndex(i);
                return;
            }
        }
    }
    simpleCombo->setCurrentIndex(0);
}

// Sets the numbers even if no range holds the rate; the range combo then stays where it was. A
// rate with a zero side, like that of the blank simple entry, sets both boxes to 0.
void TVCFrameRatePropertyWidget::SyncRationalPage(std::optional<media_frames_per_second> rate)
{
    if (rate && valid(*rate)) {
        for (int i = 0; i < rangeCombo->count(); i++) {
            const qulonglong idx = rangeCombo->itemData(i).toULongLong();
            if (idx < rateRanges.size() && RateInRange(*rate, rateRanges[idx])) {
                rangeCombo->setCurrentIndex(i);
                break;
            }
        }
        numeratorSpin->setValue(static_cast<int>(rate->numerator));
        denominatorSpin->setValue(static_cast<int>(rate->denominator));
        return;
    }
    numeratorSpin->setValue(0);
    denominatorSpin->setValue(0);
}

bool TVCFrameRatePropertyWidget::ApplySimpleRate(obs_data_item_t **item, std::optional<media_frames_per_second> stored)
{
    const QVariant data = simpleCombo->currentData();
    if (!data.canConvert<media_frames_per_second>())
        return false;
    const auto rate = data.value<media_frames_per_second>();
    if (stored && *stored == rate)
        return false;
    // Passed by address, as libobs may reallocate the item when it grows; the caller must go on
    // with the updated pointer.
    obs_data_item_set_frames_per_second(item, rate, nullptr);
    SyncRationalPage(rate);
    return true;
}

bool TVCFrameRatePropertyWidget::ApplyRationalRate(obs_data_item_t **item,
                                                   std::optional<media_frames_per_second> stored)
{
    const media_frames_per_second rate{static_cast<uint32_t>(numeratorSpin->value()),
                                       static_cast<uint32_t>(denominatorSpin->value())};
    // Half a fraction is no rate: it is not written, and the row label says so.
    if (!valid(rate)) {
        if (rowLabel)
            rowLabel->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        return false;
    }
    if (stored && *stored == rate)
        return false;
    // Ranges are not checked: 90/1 is written even against a range of 24 to 60, and
    // UpdateInfoLabels then turns the row label red.
    obs_data_item_set_frames_per_second(item, rate, nullptr);
    SyncSimplePage(rate);
    return true;
}

bool TVCFrameRatePropertyWidget::ApplyChange(const char *name, obs_data_t *settings)
{
    const QVariant data = modeCombo->currentData();
    if (!data.canConvert<frame_rate_tag>())
        return false;
    const frame_rate_tag tag = data.value<frame_rate_tag>();
    // Until this is cleared, the change handlers ignore the signals that SyncSimplePage and
    // SyncRationalPage set off. A return added between here and the reset would leave the editor
    // deaf to further edits.
    syncing = true;
    // Makes sure the settings hold an item of their own, since the code below writes into an
    // existing item.
    if (!obs_data_has_user_value(settings, name))
        obs_data_set_obj(settings, name, nullptr);
    obs_data_item_t *item = obs_data_item_byname(settings, name);
    media_frames_per_second storedRate{};
    const char *storedOption = nullptr;
    std::optional<media_frames_per_second> stored;
    if (obs_data_item_get_frames_per_second(item, &storedRate, nullptr))
        stored = storedRate;
    obs_data_item_get_frames_per_second(item, nullptr, &storedOption);
    bool written = false;
    if (tag.type == 2) {
        const QByteArray option = tag.val.toUtf8();
        // Choosing the stored option again writes nothing. A new one is passed with the rate 0/0,
        // whereas the rate pages pass their rate with no option.
        if (!(storedOption && !option.isEmpty() && option == storedOption)) {
            obs_data_item_set_frames_per_second(&item, media_frames_per_second{0, 0}, option.constData());
            written = true;
        }
    } else if (tag.type == 1) {
        written = ApplyRationalRate(&item, stored);
    } else {
        written = ApplySimpleRate(&item, stored);
    }
    obs_data_item_release(&item);
    if (written)
        UpdateInfoLabels();
    syncing = false;
    return written;
}

void TVCPropertiesView::AddFrameRateProperty(obs_property_t *prop, bool &warning, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    const bool enabled = obs_property_enabled(prop);
    obs_data_item_t *item = obs_data_item_byname(settingsData, name);
    media_frames_per_second stored{};
    const char *option = nullptr;
    std::optional<media_frames_per_second> rate;
    if (obs_data_item_get_frames_per_second(item, &stored, nullptr))
        rate = stored;
    obs_data_item_get_frames_per_second(item, nullptr, &option);
    // The option text lives in the item; copy it before the item goes.
    const QByteArray optionName = option ? QByteArray(option) : QByteArray();

    frame_rate_ranges_t ranges;
    const size_t count = obs_property_frame_rate_fps_ranges_count(prop);
    // Each pair must be minimum first, then maximum; RateInRange and the Min and Max labels count
    // on it.
    for (size_t i = 0; i < count; i++)
        ranges.emplace_back(obs_property_frame_rate_fps_range_min(prop, i), obs_property_frame_rate_fps_range_max(prop, i));

    auto *editor = new TVCFrameRatePropertyWidget;
    editor->BuildFrameRateWidget(prop, warning, option ? optionName.constData() : nullptr, rate, std::move(ranges));
    auto info = std::make_shared<WidgetInfo>(this, prop, editor);
    editor->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    editor->rateName = QString::fromUtf8(name);
    editor->settingsData = settingsData;
    for (QWidget *w : std::initializer_list<QWidget *>{editor->modeCombo, editor->simpleCombo, editor->rangeCombo,
                                                         editor->numeratorSpin, editor->denominatorSpin})
        w->setEnabled(enabled);

    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    editor->rowLabel = label;
    AddRowSpacing(TVC_PROPERTY_FRAME_RATE, layout);
    if (layout)
        layout->addRow(label, editor);
    records.push_back(info);

    // Needs rateName, settingsData and rowLabel, so it has to come after they are set above.
    editor->UpdateInfoLabels();
    editor->modeStack->setToolTip(editor->toolTip());
    editor->modeCombo->setToolTip(editor->toolTip());

    // The lambdas can hold a plain pointer because the record is also the context object: when it
    // goes, Qt drops the connections. The shared pointer in records keeps it alive.
    WidgetInfo *record = info.get();
    connect(editor->modeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), record,
            [editor, record](int index) {
                if (editor->syncing)
                    return;
                // Options start at index 3, after the separator, and share the blank third page:
                // index 4 gives min(4, 2). Indexes 0 and 1 map to themselves.
                editor->modeStack->setCurrentIndex(std::min(index, editor->modeStack->count() - 1));
                editor->UpdateInfoLabels();
                record->ControlChanged();
            });
    auto changed = [editor, record]() {
        if (!editor->syncing)
            record->ControlChanged();
    };
    connect(editor->simpleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), record, changed);
    // The range only chooses which limits are shown, so changing it refreshes the labels and
    // reports no edit.
    connect(editor->rangeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), record, [editor]() {
        if (!editor->syncing)
            editor->UpdateInfoLabels();
    });
    connect(editor->numeratorSpin, QOverload<int>::of(&QSpinBox::valueChanged), record, changed);
    connect(editor->denominatorSpin, QOverload<int>::of(&QSpinBox::valueChanged), record, changed);
    obs_data_item_release(&item);
}
