// The hotkey page: one row per libobs hotkey, the program's own first, then a titled group per
// output, scene, source, encoder and service; the filter, the pairs and the save into libobs and
// the profile.
#include "TVCBasicSettings.h"

#include "BasicOutputHandler.h"
#include "OBSSourceLabel.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCHotkeyLabel.h"
#include "TVCHotkeyWidget.h"
#include "log-setup.h"
#include "obs-ext-media.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <map>

namespace {

constexpr const char *kModule = "main/setting";

// A row filed under its owner; the strong reference keeps the owner until the groups are laid out.
struct HotkeyGroupEntry {
    QPointer<TVCHotkeyWidget> widget;
    QPointer<TVCHotkeyLabel> label;
    std::string name;
    OBSSource source;
    OBSOutput output;
    OBSEncoder encoder;
    OBSService service;
};

QLabel *newSpacerLabel(int height)
{
    auto *label = new QLabel();
    label->setFixedHeight(height);
    return label;
}

void markHotkeyPair(TVCHotkeyLabel *label, const QString &text, TVCHotkeyLabel *partner, const QString &partnerText)
{
    const QString fullName = partner->property("fullName").toString();
    const QString name = fullName.isEmpty() ? partnerText : fullName;
    label->setToolTip(TVCApplication::LocaleText("Basic.Settings.Hotkeys.Pair").arg(name));
    label->setText(text + QStringLiteral(" *"));
    label->pairPartner = partner;
}

void addFormRowWidgets(QFormLayout *layout, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        layout->addRow(widget);
        widget->show();
    }
}

void addFormRow(QFormLayout *layout, QWidget *label, QWidget *field)
{
    layout->addRow(label, field);
    label->show();
    field->show();
}

void removeFormRow(QFormLayout *layout, QWidget *widget)
{
    if (!widget)
        return;
    layout->removeWidget(widget);
    widget->hide();
}

} // namespace

struct HotkeyPageBuild {
    QFormLayout *layout = nullptr;
    std::map<obs_hotkey_id, std::vector<obs_key_combination_t>> bindings;
    std::vector<obs_hotkey_id> pairIds;
    std::map<obs_hotkey_id, std::pair<obs_hotkey_id, QPointer<TVCHotkeyLabel>>> partners;
    std::vector<HotkeyGroupEntry> outputs, scenes, sources, encoders, services;
};

void TVCBasicSettings::PrepareHotkeyPage()
{
    qRegisterMetaType<obs_hotkey_id>("obs_hotkey_id");
    connect(this, &TVCBasicSettings::asyncUpdateReplayBufferHotkeyMessage, this,
            &TVCBasicSettings::onAsyncUpdateReplayBufferHotkeyMessage,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    hotkeyRegisteredSignal.Connect(obs_get_signal_handler(), "hotkey_register", &TVCBasicSettings::OnHotkeyRegistered,
                                   this);
    hotkeyUnregisteredSignal.Connect(obs_get_signal_handler(), "hotkey_unregister",
                                     &TVCBasicSettings::OnHotkeyUnregistered, this);
}

void TVCBasicSettings::OnHotkeyRegistered(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCBasicSettings *>(data), "ReloadHotkeys");
}

// The hotkey going away is still registered here, so the rebuild leaves it out.
void TVCBasicSettings::OnHotkeyUnregistered(void *data, calldata_t *params)
{
    auto *key = static_cast<obs_hotkey_t *>(calldata_ptr(params, "key"));
    QMetaObject::invokeMethod(static_cast<TVCBasicSettings *>(data), "ReloadHotkeys",
                              Q_ARG(obs_hotkey_id, obs_hotkey_get_id(key)));
}

void TVCBasicSettings::ReloadHotkeys(obs_hotkey_id ignoreKey)
{
    ReadHotkeysPage(ignoreKey);
    // The new rows' labels take the pages' common width at once, not at the next show.
    updateFormLabelWidths(TVCDpiHelper::getDpi(this));
}

void TVCBasicSettings::ReadHotkeysPage(obs_hotkey_id ignoreKey)
{
    hotkeyRows.clear();
    replayBufferHotkeyWidget = nullptr;
    hotkeyFilterRows.clear();

    HotkeyPageBuild build;
    obs_enum_hotkey_bindings(
        [](void *data, size_t, obs_hotkey_binding_t *binding) {
            auto *map = static_cast<std::map<obs_hotkey_id, std::vector<obs_key_combination_t>> *>(data);
            (*map)[obs_hotkey_binding_get_hotkey_id(binding)].push_back(
                obs_hotkey_binding_get_key_combination(binding));
            return true;
        },
        &build.bindings);

    auto *layout = new QFormLayout();
    layout->setVerticalSpacing(10);
    layout->setHorizontalSpacing(20);
    layout->setContentsMargins(0, 0, 25, 50);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *container = new QWidget(ui->hotkeyScrollArea);
    container->setObjectName(QStringLiteral("hotkeyContainer"));
    container->setLayout(layout);
    build.layout = layout;

    layout->addRow(ui->hotkeyFocusTypeLabel, ui->hotkeyFocusType);

    auto *filterLabel = new QLabel(TVCApplication::LocaleText("Basic.Settings.Hotkeys.Filter"));
    filterLabel->setProperty("useFor", QStringLiteral("FormLabelRole"));
    filterLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *filter = new QLineEdit();
    filter->setObjectName(QStringLiteral("hotkeyFilterLineEdit"));
    layout->addRow(filterLabel, filter);
    hotkeyFilterLabel = filterLabel;
    const int firstRow = layout->rowCount();

    QLabel *frontendSpacer = newSpacerLabel(30);
    layout->addRow(frontendSpacer);
    hotkeyFilterRows.push_back({nullptr, frontendSpacer, nullptr, true});

    connect(filter, &QLineEdit::textChanged, this,
            [this, layout, firstRow](const QString &text) { FilterHotkeys(layout, firstRow, text); });

    struct Walk {
        TVCBasicSettings *dialog;
        HotkeyPageBuild *build;
        obs_hotkey_id ignoreKey;
    } walk{this, &build, ignoreKey};
    obs_enum_hotkeys(
        [](void *data, obs_hotkey_id id, obs_hotkey_t *key) {
            auto *w = static_cast<Walk *>(data);
            // Some plug-ins' hotkeys work without the user binding them here.
            if (id != w->ignoreKey && !(obs_hotkey_get_flags(id) & OBS_HOTKEY_FLAG_NOT_IN_SETTINGS))
                w->dialog->BuildHotkeyRow(key, *w->build);
            return true;
        },
        &walk);

    for (obs_hotkey_id id : build.pairIds) {
        const auto &[partnerId, label] = build.partners[id];
        auto partner = build.partners.find(partnerId);
        if (!label || label->pairPartner || partner == build.partners.end() || !partner->second.second ||
            partner->second.second->pairPartner)
            continue;
        TVCHotkeyLabel *other = partner->second.second;
        const QString text = label->text();
        const QString otherText = other->text();
        markHotkeyPair(label, text, other, otherText);
        markHotkeyPair(other, otherText, label, text);
    }

    AddHotkeyGroups(build);

    TVCDpiHelper::dpiDynamicUpdate(container);
    if (QWidget *previous = ui->hotkeyScrollArea->takeWidget())
        previous->deleteLater();
    ui->hotkeyScrollArea->setWidget(container);
}

void TVCBasicSettings::BuildHotkeyRow(obs_hotkey_t *key, HotkeyPageBuild &build)
{
    auto *label = new TVCHotkeyLabel();
    label->setObjectName(QStringLiteral("hotkeyHotkeyFormLabel"));
    label->setWordWrap(true);
    label->setText(QString::fromUtf8(obs_hotkey_get_description(key)));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    const obs_hotkey_id id = obs_hotkey_get_id(key);
    const auto combos = build.bindings.find(id);
    auto *widget = new TVCHotkeyWidget(id, obs_hotkey_get_name(key),
                                       combos != build.bindings.end() ? combos->second
                                                                      : std::vector<obs_key_combination_t>());
    widget->label = label;
    label->widget = widget;

    const obs_hotkey_id partner = obs_hotkey_get_pair_partner_id(key);
    if (partner != OBS_INVALID_HOTKEY_ID) {
        build.partners[id] = {partner, label};
        build.pairIds.push_back(id);
    }

    if (addHotkeyRow(obs_hotkey_get_registerer_type(key), obs_hotkey_get_registerer(key), label, widget, build)) {
        build.partners.erase(id);
        delete label;
        delete widget;
        return;
    }

    hotkeyRows.push_back({obs_hotkey_get_registerer_type(key) == OBS_HOTKEY_REGISTERER_FRONTEND, widget});
    connect(widget, &TVCHotkeyWidget::KeyChanged, this, &TVCBasicSettings::HotkeysChanged);
    connect(widget, &TVCHotkeyWidget::clearButtonClicked, this, &TVCBasicSettings::hotkeysClearButtonClicked);
}

bool TVCBasicSettings::addHotkeyRow(obs_hotkey_registerer_t kind, void *registerer, TVCHotkeyLabel *label,
                                    TVCHotkeyWidget *keyWidget, HotkeyPageBuild &build)
{
    HotkeyGroupEntry entry{keyWidget, label, {}, {}, {}, {}, {}};
    switch (kind) {
    case OBS_HOTKEY_REGISTERER_FRONTEND:
        build.layout->addRow(label, keyWidget);
        hotkeyFilterRows.push_back({nullptr, keyWidget, label, false});
        return false;
    case OBS_HOTKEY_REGISTERER_SOURCE: {
        OBSSourceAutoRelease source = obs_weak_source_get_source(static_cast<obs_weak_source_t *>(registerer));
        if (!source || obs_obj_is_private(source))
            return true;
        entry.name = obs_source_get_name(source);
        entry.source = source.Get();
        (obs_source_is_scene(source) ? build.scenes : build.sources).push_back(entry);
        return false;
    }
    case OBS_HOTKEY_REGISTERER_OUTPUT: {
        OBSOutputAutoRelease output = obs_weak_output_get_output(static_cast<obs_weak_output_t *>(registerer));
        if (!output)
            return true;
        emit asyncUpdateReplayBufferHotkeyMessage(output.Get(), keyWidget);
        entry.name = obs_output_get_name(output);
        entry.output = output.Get();
        build.outputs.push_back(entry);
        return false;
    }
    case OBS_HOTKEY_REGISTERER_ENCODER: {
        OBSEncoderAutoRelease encoder = obs_weak_encoder_get_encoder(static_cast<obs_weak_encoder_t *>(registerer));
        if (!encoder)
            return true;
        entry.name = obs_encoder_get_name(encoder);
        entry.encoder = encoder.Get();
        build.encoders.push_back(entry);
        return false;
    }
    case OBS_HOTKEY_REGISTERER_SERVICE: {
        OBSServiceAutoRelease service = obs_weak_service_get_service(static_cast<obs_weak_service_t *>(registerer));
        if (!service)
            return true;
        entry.name = obs_service_get_name(service);
        entry.service = service.Get();
        build.services.push_back(entry);
        return false;
    }
    }
    // A registerer kind this page does not know: the row is dropped, not kept unplaced.
    return true;
}

void TVCBasicSettings::AddHotkeyGroups(HotkeyPageBuild &build)
{
    QFormLayout *layout = build.layout;
    for (std::vector<HotkeyGroupEntry> *group :
         {&build.outputs, &build.scenes, &build.sources, &build.encoders, &build.services}) {
        std::stable_sort(group->begin(), group->end(),
                         [](const HotkeyGroupEntry &a, const HotkeyGroupEntry &b) { return a.name < b.name; });
        const std::string *previous = nullptr;
        for (const HotkeyGroupEntry &entry : *group) {
            if (!entry.widget || !entry.label)
                continue;
            const QString name = QString::fromStdString(entry.name);
            if (!previous || *previous != entry.name) {
                QLabel *top = newSpacerLabel(30);
                layout->addRow(top);
                QLabel *header = entry.source ? new OBSSourceLabel(entry.source) : new QLabel(name);
                header->setProperty("useFor", QStringLiteral("QGroupBox"));
                header->setProperty("groupName", name);
                header->installEventFilter(this);
                layout->addRow(header);
                QLabel *bottom = newSpacerLabel(0);
                layout->addRow(bottom);
                hotkeyFilterRows.push_back({bottom, top, header, true});
            }
            previous = &entry.name;
            entry.widget->setProperty("uistep", name);
            layout->addRow(entry.label, entry.widget);
            hotkeyFilterRows.push_back({nullptr, entry.widget.data(), entry.label.data(), false});
        }
        // The owners' references go with the lists.
        group->clear();
    }
}

void TVCBasicSettings::FilterHotkeys(QFormLayout *layout, int firstRow, const QString &text)
{
    for (const HotkeyFilterRow &row : hotkeyFilterRows) {
        removeFormRow(layout, row.label);
        removeFormRow(layout, row.widget);
        removeFormRow(layout, row.extra);
    }
    while (layout->rowCount() > firstRow)
        layout->removeRow(layout->rowCount() - 1);

    const QString wanted = text.toLower();
    const auto matches = [&wanted](const HotkeyFilterRow &row) {
        const auto *label = qobject_cast<TVCHotkeyLabel *>(row.label.data());
        return label && label->text().toLower().contains(wanted);
    };
    const auto addRow = [layout](const HotkeyFilterRow &row) { addFormRow(layout, row.label, row.widget); };

    size_t i = 0;
    while (i < hotkeyFilterRows.size()) {
        const HotkeyFilterRow &row = hotkeyFilterRows[i];
        if (!row.isGroup) {
            if (matches(row))
                addRow(row);
            ++i;
            continue;
        }
        bool groupShown = false;
        size_t j = i + 1;
        for (; j < hotkeyFilterRows.size() && !hotkeyFilterRows[j].isGroup; ++j) {
            const HotkeyFilterRow &member = hotkeyFilterRows[j];
            if (!matches(member))
                continue;
            if (!groupShown) {
                addFormRowWidgets(layout, {row.widget, row.label, row.extra});
                groupShown = true;
            }
            addRow(member);
        }
        i = j;
    }
}

void TVCBasicSettings::WriteHotkeysPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    for (const HotkeyRowEntry &row : hotkeyRows) {
        if (!row.widget || !row.widget->Changed())
            continue;
        row.widget->Save();
        if (!row.isFrontend || !profile)
            continue;
        OBSDataArrayAutoRelease array = obs_hotkey_save(row.widget->id);
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_array(data, "bindings", array);
        config_set_string(profile, "Hotkeys", row.widget->name.c_str(), obs_data_get_json(data));
    }

    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    if (profile && handler && handler->replayBuffer &&
        strcmp(obs_output_get_id(handler->replayBuffer), "replay_buffer") == 0) {
        OBSDataAutoRelease hotkeys = obs_hotkeys_save_output(handler->replayBuffer);
        config_set_string(profile, "Hotkeys", "ReplayBuffer", obs_data_get_json(hotkeys));
    }
}

void TVCBasicSettings::onAsyncUpdateReplayBufferHotkeyMessage(const void *output, TVCHotkeyWidget *hw)
{
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    if (!hw || !handler || !handler->replayBuffer || handler->replayBuffer.Get() != output)
        return;
    // Queued: a rebuild since may have taken the widget; only a row of the current page counts.
    const bool current = std::any_of(hotkeyRows.begin(), hotkeyRows.end(),
                                     [hw](const HotkeyRowEntry &row) { return row.widget.data() == hw; });
    if (!current)
        return;
    replayBufferHotkeyWidget = hw;
    hw->disableClear();
    const QString text = TVCApplication::LocaleText("Basic.Settings.Output.ReplayBuffer.HotkeyMessage")
                             .arg(hw->KeySequenceText().remove(QLatin1Char(' ')));
    for (const char *name : {"replayBufferHotkeyMessage1", "replayBufferHotkeyMessage2"})
        if (auto *label = ui->find<QLabel>(name))
            label->setText(text);
}

void TVCBasicSettings::hotkeysClearButtonClicked(QPushButton *button)
{
    QWidget *widget = button;
    while (widget && !qobject_cast<TVCHotkeyWidget *>(widget))
        widget = widget->parentWidget();
    auto *hotkey = qobject_cast<TVCHotkeyWidget *>(widget);
    const QString step = hotkey && hotkey->property("uistep").isValid() ? hotkey->property("uistep").toString()
                         : hotkey                                       ? QString::fromStdString(hotkey->name)
                                                                        : QString();
    const QByteArray controls = QStringLiteral("Settings > Hotkeys > %1").arg(step).toUtf8();
    TVC_UI_STEP(kModule, controls.constData(), "Clear");
}
