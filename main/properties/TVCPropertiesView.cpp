/*
 * Turns a libobs property list into a scrollable form and carries the user's edits back to the
 * settings. LoadProperties gets the list from reloadFn, RefreshProperties rebuilds the content,
 * and BuildContent passes each property to AddProperty, which picks the maker for its kind.
 * RegisterControl ties a control to a WidgetInfo record, and an edit that reaches
 * AfterPropertyChange is handed to updateFn and may queue another rebuild. When the caller passes
 * the source's own settings, edits go to a working copy in settingsData, with liveSettings as the
 * original and handedOver as the baseline for what still has to be sent. Records hold pointers
 * into the property list, so they must not be used once that list is destroyed.
 */
#include "TVCPropertiesView.h"

#include "SettingsCopy.h"
#include "WidgetInfo.h"

#include "TVCApplication.h"
#include "ITextMotionTemplateHelper.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <unordered_set>

namespace {

const char kModule[] = "main/property";
const char kFile[] = "properties-view";

// A null id matches nothing, so callers can pass the id of a view that has no source without
// testing it first.
bool isId(const char *id, const char *expected)
{
    return id && std::strcmp(id, expected) == 0;
}

// Kinds that never get the dispatcher's own row label.
const std::unordered_set<int> &noLabelKinds()
{
    // AddProperty adds such a row with an empty label column unless the maker itself supplied a
    // label.
    static const std::unordered_set<int> kinds = {1,    9,    5001, 13,   5004, 5005, 5007,
                                                  5009, 5006, 5017, 5019, 5022, 5016, 5027};
    return kinds;
}

// Two neighbouring rows that are both in this set sit 10 pixels apart instead of 15, for example
// kind 3 followed by kind 7.
bool inFieldSet(int kind)
{
    return (kind >= 3 && kind <= 12) || kind == 5014 || kind == 5028 || kind == 5029;
}

bool hasValues(obs_data_t *data)
{
    // obs_data_first returns an item with a reference, which has to be released below; null data
    // counts as having no values.
    obs_data_item_t *item = data ? obs_data_first(data) : nullptr;
    const bool any = item != nullptr;
    obs_data_item_release(&item);
    return any;
}

OBSData valuesOf(obs_data_t *data)
{
    // The auto-release holder drops the creation reference on return, while the returned OBSData
    // holds its own, so the new object lives exactly as long as its users.
    OBSDataAutoRelease made = obs_data_create();
    tvc_data_copy_values(made, data);
    return OBSData(made.Get());
}

bool loosePrevious(int kind)
{
    // Kinds after which any row follows at 10 pixels: those no other spacing rule names.
    if (kind == 1 || inFieldSet(kind) || (kind >= 5004 && kind <= 5012) || kind == 5015 || kind == 5016 ||
        kind == 5018 || kind == 5019)
        return false;
    return true;
}

} // namespace

QString LookupText(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// The theme's sheet 44, by its name: the sheet enumeration has no key for it.
static const QList<QByteArray> kViewSheets {QByteArrayLiteral("TVCPropertiesView")};

// Creates a view on an existing object: typeId stays empty, so sourceObject is what the callbacks
// receive and what GetSource looks up.
TVCPropertiesView::TVCPropertiesView(QWidget *parent, OBSData settings, void *obj,
                                     PropertiesReloadCallback reloadCallback, PropertiesUpdateCallback callback,
                                     int minSize, int maxSize, bool showFiltersBtn, bool showColorFilterPath,
                                     bool colorFilterOriginalPressed, bool refreshProperties, TVCDpiHelper dpiHelper_,
                                     bool reloadPropertyOnInit)
    : VScrollArea(parent), sourceObject(obj), reloadFn(std::move(reloadCallback)), updateFn(std::move(callback))
{
    dpiHelper_.setCss(this, kViewSheets);
    // Fetched before init, because init may already build the content, and BuildContent uses the
    // helper for the text motion source.
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        textMotionHelper = callbacks->tvc_get_text_motion_template_helper_instance();
    init(settings, minSize, maxSize, showFiltersBtn, showColorFilterPath, colorFilterOriginalPressed,
         refreshProperties, reloadPropertyOnInit);
}

TVCPropertiesView::TVCPropertiesView(OBSData settings, void *obj, PropertiesReloadCallback reloadCallback,
                                     PropertiesUpdateCallback callback, int minSize, int maxSize, bool showFiltersBtn,
                                     bool showColorFilterPath, bool colorFilterOriginalPressed, bool refreshProperties,
                                     TVCDpiHelper dpiHelper_, bool reloadPropertyOnInit)
    : TVCPropertiesView(nullptr, settings, obj, std::move(reloadCallback), std::move(callback), minSize, maxSize,
                        showFiltersBtn, showColorFilterPath, colorFilterOriginalPressed, refreshProperties,
                        dpiHelper_, reloadPropertyOnInit)
{
}

// Wraps plain function pointers for the main constructor. A null pointer has to become an empty
// std::function, not a lambda around null, because the class tests reloadFn and updateFn to learn
// whether they can be called.
TVCPropertiesView::TVCPropertiesView(QWidget *parent, obs_data_t *settings, obs_source_t *source,
                                     obs_properties_t *(*reloadCallback)(const obs_source_t *),
                                     void (*callback)(obs_source_t *, obs_data_t *), int minSize, int maxSize,
                                     bool showFiltersBtn, bool showColorFilterPath, bool colorFilterOriginalPressed,
                                     bool refreshProperties, TVCDpiHelper dpiHelper_, bool reloadPropertyOnInit)
    : TVCPropertiesView(
          parent, OBSData(settings), source,
          reloadCallback ? PropertiesReloadCallback([reloadCallback](void *obj) {
              return reloadCallback(static_cast<const obs_source_t *>(obj));
          })
                         : PropertiesReloadCallback(),
          callback ? PropertiesUpdateCallback([callback](void *obj, obs_data_t *data) {
              callback(static_cast<obs_source_t *>(obj), data);
          })
                   : PropertiesUpdateCallback(),
          minSize, maxSize, showFiltersBtn, showColorFilterPath, colorFilterOriginalPressed, refreshProperties,
          dpiHelper_, reloadPropertyOnInit)
{
}

// Creates a view on a source type without an instance. No updateFn is set, so HandOver returns at
// once and edits are written straight into the given settings. A null type gives an empty typeId,
// which the other methods read as the object mode.
TVCPropertiesView::TVCPropertiesView(QWidget *parent, OBSData settings, const char *type,
                                     PropertiesReloadCallback reloadCallback, int minSize, int maxSize,
                                     bool showFiltersBtn, bool showColorFilterPath, bool colorFilterOriginalPressed,
                                     bool refreshProperties, TVCDpiHelper dpiHelper_, bool reloadPropertyOnInit)
    : VScrollArea(parent), typeId(type ? type : ""), reloadFn(std::move(reloadCallback))
{
    // Recorded through the caller's helper, whose rules reach the widgets once its last copy
    // goes: the view keeps none, so the window that made it gets its own rules at once.
    dpiHelper_.setCss(this, kViewSheets);
    init(settings, minSize, maxSize, showFiltersBtn, showColorFilterPath, colorFilterOriginalPressed,
         refreshProperties, reloadPropertyOnInit);
}

TVCPropertiesView::TVCPropertiesView(OBSData settings, const char *type, PropertiesReloadCallback reloadCallback,
                                     int minSize, int maxSize, bool showFiltersBtn, bool showColorFilterPath,
                                     bool colorFilterOriginalPressed, bool refreshProperties,
                                     TVCDpiHelper dpiHelper_, bool reloadPropertyOnInit)
    : TVCPropertiesView(nullptr, settings, type, std::move(reloadCallback), minSize, maxSize, showFiltersBtn,
                        showColorFilterPath, colorFilterOriginalPressed, refreshProperties, dpiHelper_,
                        reloadPropertyOnInit)
{
}

void TVCPropertiesView::init(OBSData settings, int minSize, int maxSize, bool showFiltersBtn, bool showColorFilterPath,
                             bool colorFilterOriginalPressed, bool refreshProperties, bool reloadPropertyOnInit)
{
    settingsData = settings;
    if (typeId.empty() && updateFn && settings) {
        OBSSource source = GetSource();
        OBSDataAutoRelease own = source ? obs_source_get_settings(source) : nullptr;
        // Only the source's very own settings object, compared by address, leads to a working
        // copy. Any other object is edited in place, and the caller sees each write at once.
        if (own && own.Get() == settings.Get()) {
            liveSettings = settings;
            OBSDataAutoRelease copy = obs_data_create();
            settingsData = copy.Get();
            // The copy is still empty here, so there is nothing to hand over and this call just
            // fills it and sets the first baseline.
            SyncWorkingCopy();
        }
    }
    labelMinWidth = minSize;
    labelMaxWidth = maxSize;
    withFiltersButton = showFiltersBtn;
    showPathProperty = showColorFilterPath;
    colorFilterOriginal = colorFilterOriginalPressed;
    setFrameShape(QFrame::NoFrame);
    // Without this the view has no list and no content until the caller loads them; with
    // refreshProperties false the list is loaded but no widgets are made.
    if (reloadPropertyOnInit)
        LoadProperties(refreshProperties);
}

TVCPropertiesView::~TVCPropertiesView()
{
    // The records go first because they point at properties owned by the list destroyed next.
    records.clear();
    obs_properties_destroy(propertyList);
    propertyList = nullptr;
}

bool TVCPropertiesView::VirtualBackgroundFlag()
{
    return false;
}

// Brings the working copy up to date with the live settings without losing unsent edits. Example
// with deferred updates: baseline a=1, copy a=2, live a=1 and b=3. The pending set is a=2;
// afterwards the copy holds a=2 and b=3, the baseline a=1 and b=3, so a still counts as pending.
void TVCPropertiesView::SyncWorkingCopy()
{
    if (!liveSettings)
        return;
    OBSData pending = tvc_data_changed_values(settingsData, handedOver);
    // When updates are not deferred, leftover edits are sent before the live settings are read, so
    // the callback has the chance to apply them there. Dropping pending then lets the live values
    // win in the refill.
    if (!updatesDeferred && hasValues(pending)) {
        HandOver(settingsData, false);
        pending = OBSData();
    }
    // Emptied before the refill, so that a value the live settings no longer hold also disappears
    // from the copy.
    obs_data_clear(settingsData);
    tvc_data_copy_defaults(settingsData, liveSettings);
    tvc_data_copy_values(settingsData, liveSettings);
    // The baseline is taken before the pending edits are laid back on top. Taken afterwards it
    // would contain them, and they would never be sent.
    handedOver = valuesOf(settingsData);
    if (pending)
        tvc_data_copy_values(settingsData, pending);
}

// Passes edits to updateFn. With a working copy the callback gets just those entries of values
// that differ from the baseline, and always makes it run even when there are none. Without a
// working copy it gets the whole settingsData, and both arguments are ignored.
void TVCPropertiesView::HandOver(obs_data_t *values, bool always)
{
    if (!updateFn)
        return;
    if (!liveSettings) {
        updateFn(sourceObject, settingsData);
        return;
    }
    OBSData changed = tvc_data_changed_values(values, handedOver);
    if (!always && !hasValues(changed))
        return;
    // The baseline moves before the callback runs, so if the callback leads back into
    // SyncWorkingCopy, these values are no longer pending and are not sent a second time.
    tvc_data_copy_values(handedOver, changed);
    updateFn(sourceObject, changed);
}

// Sends the edits held back while updates are deferred. The callback runs even if nothing changed.
void TVCPropertiesView::HandOverChanges()
{
    HandOver(settingsData, true);
}

// False for settings edited in place, since there every edit is already in the caller's object.
bool TVCPropertiesView::HasPendingChanges() const
{
    return liveSettings && hasValues(tvc_data_changed_values(settingsData, handedOver));
}

// Makes the present copy the baseline without sending anything. The edits stay in settingsData
// until the next SyncWorkingCopy, which finds nothing pending and refills the copy from the live
// settings.
void TVCPropertiesView::ForgetPendingChanges()
{
    if (liveSettings)
        handedOver = valuesOf(settingsData);
}

void TVCPropertiesView::LoadProperties(bool refresh)
{
    // Lets BuildContent set up the template buttons once for this load; later rebuilds of the same
    // list leave them alone.
    templateRebuildPending = true;
    obs_properties_t *list = nullptr;
    // The same callback serves both modes: it receives the object, or the type id text when the
    // view was made for a type.
    if (reloadFn)
        list = typeId.empty() ? reloadFn(sourceObject) : reloadFn(const_cast<char *>(typeId.c_str()));
    obs_properties_destroy(propertyList);
    propertyList = list;
    // Runs the properties' modified callbacks against the settings, so visibility and list
    // contents fit the stored values. Just the type mode does this here.
    if (!typeId.empty())
        obs_properties_apply_settings(list, settingsData);
    // With this flag set, edits stay in settingsData until HandOverChanges is called.
    updatesDeferred = list && (obs_properties_get_flags(list) & OBS_PROPERTIES_DEFER_UPDATE) != 0;
    if (refresh)
        RefreshProperties();
}

void TVCPropertiesView::ReloadProperties()
{
    LoadProperties(true);
}

// Takes over a list the caller already has, and the view destroys it later. When the call is
// refused, for a null list or a view without reloadFn, ownership stays with the caller. The
// widgets are not rebuilt, so RefreshProperties has to follow.
void TVCPropertiesView::ResetProperties(obs_properties_t *newProperties)
{
    if (!newProperties || !reloadFn)
        return;
    // The list already in use may be passed again; destroying it here would leave propertyList
    // dangling.
    if (newProperties != propertyList) {
        // The records point into the old list.
        records.clear();
        obs_properties_destroy(propertyList);
    }
    propertyList = newProperties;
    if (!typeId.empty())
        obs_properties_apply_settings(newProperties, settingsData);
    updatesDeferred = (obs_properties_get_flags(newProperties) & OBS_PROPERTIES_DEFER_UPDATE) != 0;
}

void TVCPropertiesView::RefreshProperties()
{
    RefreshProperties(nullptr, true);
}

void TVCPropertiesView::RefreshProperties(std::function<void(QWidget *)> contentCallback, bool dpiUpdate)
{
    // Must come before BuildContent, so the new rows are built against the current settings.
    SyncWorkingCopy();
    auto *hBar = qobject_cast<TVCCommonScrollBar *>(horizontalScrollBar());
    auto *vBar = qobject_cast<TVCCommonScrollBar *>(verticalScrollBar());
    // The scroll position is read before the old content is taken out and put back after the new
    // content is set, so a rebuild does not throw the user back to the top.
    const int hValue = hBar ? hBar->value() : 0;
    const int vValue = vBar ? vBar->value() : 0;
    // Connected only when the bar is a different one; otherwise each refresh would add another
    // connection and OnShowScrollBar would run several times per signal.
    if (vBar != commonScrollBar) {
        if (commonScrollBar)
            disconnect(commonScrollBar, nullptr, this, nullptr);
        commonScrollBar = vBar;
        if (vBar)
            connect(vBar, &TVCCommonScrollBar::isShowScrollBar, this, &TVCPropertiesView::OnShowScrollBar);
    }

    BuildContent();

    if (dpiUpdate)
        TVCDpiHelper::dpiDynamicUpdate(this, false);
    if (contentCallback)
        contentCallback(contentWidget);
    setWidgetResizable(true);
    setWidget(contentWidget);
    if (hBar)
        hBar->setValue(hValue);
    if (vBar)
        vBar->setValue(vValue);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The name serves a single rebuild. AddProperty has by now matched it to a new widget, which
    // gets the focus back that the replaced control had.
    refocusName.clear();
    if (refocusWidget) {
        refocusWidget->setFocus(Qt::OtherFocusReason);
        refocusWidget.clear();
    }
    emit PropertiesRefreshed();
}

void TVCPropertiesView::BuildContent()
{
    // The records belong to the controls of the old content, so they go before that content is
    // removed.
    records.clear();
    if (contentWidget) {
        // takeWidget keeps the scroll area from deleting it at once; Qt deletes it later.
        if (widget() == contentWidget)
            takeWidget();
        contentWidget->hide();
        contentWidget->deleteLater();
        textMotionLabels.clear();
        imageButtons.clear();
    }
    contentWidget = new QWidget(this);
    contentWidget->setFocus(Qt::OtherFocusReason);
    contentWidget->setObjectName(QStringLiteral("properties_content"));

    const char *id = nullptr;
    // Holding source keeps the source alive during the build. For a view made from a type, id is
    // null, so none of the rules below that depend on a source id apply.
    OBSSource source = GetSource(&id);
    ApplyContentMargins(id);

    QString cameraNote;
    if (isId(id, "async_delay_filter")) {
        // obs_filter_get_parent adds no reference, so the result must not be released.
        obs_source_t *parent = obs_filter_get_parent(source);
        if (parent && isId(obs_source_get_id(parent), "dshow_input"))
            cameraNote = LookupText("Basic.Filters.UnavailableForCamera");
    }

    obs_property_t *property = obs_properties_first(propertyList);
    // Cleared before any row is made: the old content is deleted later from the event loop, and
    // until then the colour filter slots could still reach its slider and spin box.
    colorFilterMode = false;
    colorFilterSlider.clear();
    colorFilterSpinBox.clear();
    colorFilterRecord = nullptr;

    QLayout *layout = nullptr;
    QFormLayout *form = nullptr;
    // This one source gets a plain box, in which AddProperty places the virtual background
    // resource row. The empty-list label, the camera note and the filters button all need the form
    // layout.
    if (property && !withFiltersButton && isId(id, "talvo_background_template_source")) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(9, 0, 5, 0);
        box->setSpacing(0);
        layout = box;
    } else {
        form = new QFormLayout;
        form->setContentsMargins(0, 0, 0, 0);
        form->setHorizontalSpacing(isId(id, "talvo_timer_source") ? 10 : 20);
        // Vertical gaps come from the spacers of AddRowSpacing, so the layout's own spacing must
        // stay zero or the two would add up.
        form->setVerticalSpacing(0);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout = form;
    }
    contentWidget->setLayout(layout);
    contentWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    if (isId(id, "clut_filter")) {
        // Makes AddProperty skip the first visible property of kind 6, which also sets the flag
        // back to true. It is therefore set anew on every build.
        showPathProperty = false;
        colorFilterMode = true;
    }
    if (textMotionHelper && templateRebuildPending && isId(id, "talvo_text_motion_source")) {
        templateRebuildPending = false;
        textMotionHelper->initTemplateButtons();
    }

    // Zero means no row yet, so the first row gets no spacer above it.
    previousKind = 0;
    for (obs_property_t *p = property; p; obs_property_next(&p))
        AddProperty(p, layout);

    if (!property && form) {
        auto *label = new QLabel(LookupText("Basic.PropertiesWindow.NoProperties"));
        label->setObjectName(QStringLiteral("noPropertiesLabel"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->addRow(label);
    }
    if (!cameraNote.isEmpty() && form) {
        auto *space = new QLabel(this);
        space->setObjectName(QStringLiteral("spaceLabel"));
        form->addRow(QString(), space);
        auto *note = new QLabel(this);
        note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        note->setText(QStringLiteral("* ") + cameraNote);
        note->setObjectName(QStringLiteral("songTipsLabel"));
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        note->setWordWrap(true);
        form->addRow(note);
    }
    if (withFiltersButton && form)
        AddFiltersButton(!property, form, id);
    // The stretching spacer takes up the spare height and keeps the rows at the top. Transitions
    // go without it, while a view with no source gets it.
    if (!source || obs_source_get_type(source) != OBS_SOURCE_TYPE_TRANSITION)
        layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

void TVCPropertiesView::ApplyContentMargins(const char *id)
{
    if (!marginsFollowScrollBar && !limitContentWidth)
        return;
    // The bar's width is in real pixels and is taken off the margin after scaling, so margin and
    // visible bar together keep the same width. With a scaled margin of 19 and a bar of 8, the
    // right margin is 11.
    const int sb = commonScrollBar && commonScrollBar->isVisible() ? commonScrollBar->width() : 0;
    const double dpi = TVCDpiHelper::getDpi(this);
    const int bottom = isId(id, "talvo_mobile") ? 15 : 50;
    if (marginsFollowScrollBar) {
        contentWidget->setContentsMargins(TVCDpiHelper::calculate(dpi, 10), 0, TVCDpiHelper::calculate(dpi, 19) - sb,
                                          TVCDpiHelper::calculate(dpi, bottom));
        TVCDpiHelper::setDynamicContentsMargins(contentWidget, true);
    }
    if (limitContentWidth) {
        contentWidget->setMaximumWidth(sb + width() - TVCDpiHelper::calculate(dpi, 5 + 19));
        TVCDpiHelper::setDynamicMaximumWidth(contentWidget, true);
    }
    const std::string mobileId = id ? id : "";
    // A rebuild may delete this content before the DPI handler runs, so the handler checks a
    // guarded pointer. The id is copied into a string that the handler owns.
    QPointer<QWidget> content = contentWidget;
    TVCDpiHelper().notifyDpiChanged(contentWidget, [this, content, mobileId](double newDpi) {
        if (!content)
            return;
        if (marginsFollowScrollBar) {
            const int bar = commonScrollBar && commonScrollBar->isVisible() ? commonScrollBar->width() : 0;
            const int b = mobileId == "talvo_mobile" ? 15 : 50;
            content->setContentsMargins(TVCDpiHelper::calculate(newDpi, 10), 0,
                                        TVCDpiHelper::calculate(newDpi, 19) - bar, TVCDpiHelper::calculate(newDpi, b));
        }
        // Queued so that the widgets are updated from the event loop, after the current DPI
        // notification has returned.
        QMetaObject::invokeMethod(this, [this, newDpi] { UpdateWidgetsForDpi(newDpi); }, Qt::QueuedConnection);
    });
}

// Recomputes the margins when the bar appears or goes, by the same rule as ApplyContentMargins:
// the right margin gives up the bar's width while it is shown and returns to the full scaled 19
// when it is hidden.
void TVCPropertiesView::OnShowScrollBar(bool isShow)
{
    if (!contentWidget || !marginsFollowScrollBar)
        return;
    const char *id = GetSourceId();
    const int bottom = isId(id, "talvo_mobile") ? 15 : 50;
    const double dpi = TVCDpiHelper::getDpi(this);
    if (isShow && commonScrollBar) {
        contentWidget->setContentsMargins(TVCDpiHelper::calculate(dpi, 10), 0,
                                          TVCDpiHelper::calculate(dpi, 19) - commonScrollBar->width(),
                                          TVCDpiHelper::calculate(dpi, bottom));
        TVCDpiHelper::setDynamicContentsMargins(contentWidget, true);
    } else {
        contentWidget->setContentsMargins(TVCDpiHelper::calculate(dpi, QMargins(10, 0, 19, bottom)));
    }
}

void TVCPropertiesView::AddFiltersButton(bool noProperty, QFormLayout *layout, const char *id)
{
    auto *button = new QPushButton(LookupText("Filters"));
    button->setObjectName(QStringLiteral("previewBtn"));
    auto *space = new QLabel(this);
    space->setObjectName(QStringLiteral("spaceLabel"));
    TVCDpiHelper().setFixedSize(space, noProperty ? QSize(10, 22) : QSize(10, 30));
    layout->addRow(QString(), space);
    connect(button, &QPushButton::clicked, this, [this]() {
        tvc_ui_step(false, kModule, "Filter", "Click", kFile, __LINE__);
        emit OpenFilters();
    });
    // For these sources the button spans both columns. It does so too when there are no properties
    // or the settings ask for rows without labels; otherwise an empty label puts it in the field
    // column.
    static const char *fullRowIds[] = {"talvo_chat_source",
                                       "talvo_text_motion_source",
                                       "talvo_bgm_source",
                                       "talvo_background_template_source",
                                       "talvo_audio_visualizer_source",
                                       "talvo_timer_source"};
    bool full = noProperty;
    for (const char *fullId : fullRowIds)
        full = full || isId(id, fullId);
    if (!full)
        full = (obs_data_get_flags(settingsData) & TVC_DATA_FLAG_NO_LABEL) != 0;
    if (full)
        layout->addRow(button);
    else
        layout->addRow(QString(), button);
}

// Adds the row of one property. A maker that returns a widget leaves placing it to the end of this
// function. One that sets only label gets that label styled here, and the function then returns
// without adding a row.
void TVCPropertiesView::AddProperty(obs_property_t *property, QLayout *layout)
{
    const char *name = obs_property_name(property);
    const int kind = tvc_property_get_type(property);
    // A hidden property leaves previousKind untouched, so the gap above the next row is measured
    // from the last visible one.
    if (!obs_property_visible(property))
        return;

    auto *form = qobject_cast<QFormLayout *>(layout);
    auto *box = qobject_cast<QBoxLayout *>(layout);
    QLabel *label = nullptr;
    QWidget *widget = nullptr;
    bool warning = false;

    // Skips one property of kind 6 and switches the flag back on, so a second one in the same list
    // is shown.
    if (kind == 6 && !showPathProperty) {
        showPathProperty = true;
        return;
    }
    if (kind == 0)
        return;

    switch (kind) {
    case 1: widget = AddBoolProperty(property, form, false); break;
    case 5017: widget = AddBoolProperty(property, form, true); break;
    case 2: AddBoolGroupProperty(property, form); break;
    case 3: AddIntProperty(property, form, label); break;
    case 4: AddFloatProperty(property, form, label); break;
    case 5: widget = AddTextProperty(property, form, label); break;
    case 6: AddPathProperty(property, form, label); break;
    case 7: widget = AddListProperty(property, warning); break;
    case 8: AddColorProperty(property, form, label); break;
    case 9: widget = AddButtonProperty(property, form); break;
    case 10: AddFontProperty(property, form, label); break;
    case 11: AddEditableListProperty(property, form, label); break;
    case 12: AddFrameRateProperty(property, warning, form, label); break;
    case 13: AddGroupProperty(property, form); break;
    default:
        if (kind == TVC_PROPERTY_VB_RESOURCE && box)
            AddVirtualBackgroundResourceProperty(property, box);
        else if (kind >= TVC_PROPERTY_BUTTON_GROUP && kind <= TVC_PROPERTY_AUDIO_METER)
            AddMakerKindProperty(property, kind, form, label, widget);
        break;
    }
    if (!form && !widget && !label)
        return;

    const bool enabled = obs_property_enabled(property);
    const uint32_t flags = obs_property_get_flags(property);
    // Labels can be turned off for the whole form through the settings' flags or for one property
    // through its own.
    const bool labelLess =
        (obs_data_get_flags(settingsData) & TVC_DATA_FLAG_NO_LABEL) || (flags & TVC_PROPERTY_FLAG_NO_LABEL);

    if (widget)
        widget->setEnabled(enabled);
    if (labelLess) {
        if (label) {
            // The maker may have placed this label already, so it is deleted from the event loop
            // and the pointer is cleared to skip the styling below.
            label->deleteLater();
            label = nullptr;
        }
    } else if (!label && widget && !noLabelKinds().count(kind)) {
        label = new QLabel(QString::fromUtf8(obs_property_description(property)));
    }

    if (label) {
        if (warning)
            label->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        if (labelMinWidth > 0)
            TVCDpiHelper().setMinimumWidth(label, labelMinWidth);
        if (labelMaxWidth > 0)
            TVCDpiHelper().setMaximumWidth(label, labelMaxWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(true);
        label->setEnabled(enabled);
        // The object name selects the style rule, and later assignments win: a row of kind 5010 in
        // talvo_audio_visualizer_source is first formLabel, then titleLabel, and ends as tmLabel.
        label->setObjectName((flags & TVC_PROPERTY_FLAG_SUB_LABEL) ? QStringLiteral("subLabel")
                                                                   : QStringLiteral("formLabel"));
        if (isId(GetSourceId(), "talvo_audio_visualizer_source") && !(flags & TVC_PROPERTY_FLAG_SUB_LABEL))
            label->setObjectName(QStringLiteral("titleLabel"));
        if (kind == 5010 || kind == 5011 || kind == 5012)
            label->setObjectName(QStringLiteral("tmLabel"));
    }

    if (!widget || !form)
        return;
    if (!refocusName.empty() && name && refocusName == name)
        refocusWidget = widget;
    // The spacer is appended to the form like a row, so it has to be added before the row it
    // separates.
    AddRowSpacing(kind, form);
    if (labelLess)
        form->addRow(widget);
    else
        form->addRow(label, widget);
}

// Ties a control to its property. The signal must come from the SIGNAL macro. Qt calls slots in
// the order of connection, so UserOperation runs before ControlChanged. The records vector owns
// the record, and clearing it ends both connections. The result is null when the control is not a
// widget.
QWidget *TVCPropertiesView::RegisterControl(obs_property_t *property, QObject *control, const char *signal)
{
    auto info = std::make_shared<WidgetInfo>(this, property, control);
    connect(control, signal, info.get(), SLOT(UserOperation()));
    connect(control, signal, info.get(), SLOT(ControlChanged()));
    records.push_back(info);
    auto *widget = qobject_cast<QWidget *>(control);
    if (widget)
        widget->setToolTip(QString::fromUtf8(obs_property_long_description(property)));
    return widget;
}

// Puts the gap above a row, chosen from its kind and the previous one. It is 20 around kind 5016
// and above 5023, 10 between related kinds or after a loose one, and 15 otherwise. Kind 3 after 7
// gives 10, kind 3 after 1 gives 15, and kind 3 after 2 gives 10, because 2 is in none of the
// lists of loosePrevious.
void TVCPropertiesView::AddRowSpacing(int kind, QFormLayout *layout)
{
    const int p = previousKind;
    if (p != 0 && layout) {
        int height = 15;
        if (kind == 5016 || p == 5016)
            height = 20;
        else if (kind == 5023)
            height = 20;
        else if ((p == 1 && (kind == 1 || kind == 5017)) || (inFieldSet(p) && inFieldSet(kind)) || loosePrevious(p))
            height = 10;
        layout->addItem(new QSpacerItem(10, height, QSizePolicy::Fixed, QSizePolicy::Fixed));
    }
    previousKind = kind;
}

void TVCPropertiesView::AfterPropertyChange(obs_property_t *property)
{
    // Deferred edits stay in settingsData, yet Changed is emitted either way.
    if (!updatesDeferred)
        HandOver(settingsData, true);
    emit Changed();
    // A true result means the property's modified callback changed the list, so the form has to be
    // rebuilt to match.
    if (tvc_property_modified_by_user(property, settingsData)) {
        const char *name = obs_property_name(property);
        refocusName = name ? name : "";
        // Must be queued: the rebuild clears the records and replaces the content, while the
        // control and record that reported this edit may still be inside their own signal
        // handling. The call by name without arguments picks the overload that also updates the
        // DPI.
        QMetaObject::invokeMethod(this, "RefreshProperties", Qt::QueuedConnection);
    }
}

void TVCPropertiesView::ApplyColor(const QString &name, const QColor &color)
{
    // A shared pointer rather than a reference into the vector, so the record lives on to the end
    // of the method even if the list of records changes meanwhile.
    std::shared_ptr<WidgetInfo> record;
    for (const auto &r : records) {
        if (QString::fromUtf8(obs_property_name(r->prop)) == name) {
            record = r;
            break;
        }
    }
    if (!record)
        return;
    auto *label = qobject_cast<QLabel *>(record->controlWidget.data());
    if (!label)
        return;
    label->setText(color.name(QColor::HexRgb));
    // A palette built from one colour derives the others from it, including a WindowText that
    // contrasts with the background, which keeps the colour code on the label readable.
    QPalette palette(color);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("background-color :%1; color: %2;")
                             .arg(palette.color(QPalette::Window).name(QColor::HexRgb))
                             .arg(palette.color(QPalette::WindowText).name(QColor::HexRgb)));
    // Red goes into the lowest byte and alpha into the highest. Colour #ff8040 with alpha 255
    // becomes 0xFF4080FF, or 4282417407; the unsigned casts keep it from turning negative. The
    // label's text leaves the alpha out.
    const long long value = static_cast<long long>(static_cast<uint32_t>(color.red()) |
                                                   static_cast<uint32_t>(color.green()) << 8 |
                                                   static_cast<uint32_t>(color.blue()) << 16 |
                                                   static_cast<uint32_t>(color.alpha()) << 24);
    tvc_info(false, kModule, kFile, __LINE__, 1, "color is %lld", value);
    const QByteArray key = name.toUtf8();
    if (tvc_property_get_type(record->prop) == TVC_PROPERTY_OBJECT_CHECKBOX) {
        // The stored object is fetched and changed rather than replaced, so its other entries
        // survive; a new one is made only when there is none.
        OBSDataAutoRelease object = obs_data_get_obj(settingsData, key.constData());
        if (!object)
            object = obs_data_create();
        obs_data_set_int(object, "color_val", value);
        obs_data_set_obj(settingsData, key.constData(), object);
    } else {
        obs_data_set_int(settingsData, key.constData(), value);
    }
    AfterPropertyChange(record->prop);
}

// Returns a reference that the caller holds, or null for a view made from a type. When there is no
// source, the id is set to null too.
OBSSource TVCPropertiesView::GetSource(const char **id) const
{
    OBSSource source = typeId.empty() ? tvc_get_source_by_pointer_address(sourceObject) : OBSSource();
    if (id)
        *id = source ? obs_source_get_id(source) : nullptr;
    return source;
}

const char *TVCPropertiesView::GetSourceId() const
{
    // Source ids are static texts of the registered type, valid past the reference.
    const char *id = nullptr;
    GetSource(&id);
    return id;
}

void TVCPropertiesView::StoreListSelectedNames()
{
    // Collected in an object of their own, so that HandOver compares and sends just these names
    // and leaves other pending edits alone.
    OBSDataAutoRelease names = obs_data_create();
    for (const auto &record : records)
        record->StoreSelectedName(names);
    tvc_data_copy_values(settingsData, names);
    // Given in place, the names are written above; a copy hands them over when they changed.
    if (liveSettings)
        HandOver(names, false);
}

void TVCPropertiesView::SignalChanged()
{
    emit Changed();
}

// Locks the slider and spin box at 0 while the original is shown in colour filter mode, and
// otherwise enables them again. It does not bring the earlier value back; UpdateColorFilterValue
// can set one.
void TVCPropertiesView::OnColorFilterOriginalPressed(bool state)
{
    colorFilterOriginal = state;
    if (!colorFilterSpinBox || !colorFilterSlider)
        return;
    // Set before the spin box changes below, so the record already carries the flag when setValue
    // sends its signal.
    if (colorFilterRecord)
        colorFilterRecord->writeSuppressed = state;
    if (state && colorFilterMode) {
        colorFilterSpinBox->setValue(0);
        colorFilterSpinBox->setEnabled(false);
        colorFilterSlider->setEnabled(false);
        colorFilterSlider->setProperty("handle", false);
    } else {
        colorFilterSpinBox->setEnabled(true);
        colorFilterSlider->setEnabled(true);
        colorFilterSlider->setProperty("handle", true);
    }
    // Qt does not reapply style sheet rules by itself when a dynamic property such as handle
    // changes.
    tvc_flush_style(colorFilterSlider);
}

void TVCPropertiesView::OnIntValueChanged(int value)
{
    if (colorFilterMode)
        emit ColorFilterValueChanged(value);
}

void TVCPropertiesView::UpdateColorFilterValue(int value, bool isOriginal)
{
    if (!colorFilterMode || !colorFilterSpinBox)
        return;
    // As in OnColorFilterOriginalPressed, the flag has to be in place before setValue signals the
    // change.
    if (colorFilterRecord)
        colorFilterRecord->writeSuppressed = isOriginal;
    colorFilterSpinBox->setValue(value);
}

void TVCPropertiesView::OnOpenMusicButtonClicked(OBSSource source)
{
    emit OpenMusicButtonClicked(source);
}

void TVCPropertiesView::OnVirtualBackgroundResourceOpenFilter()
{
    tvc_ui_step(false, kModule, "Filter", "Click", kFile, __LINE__);
    emit OpenFilters();
}

void TVCPropertiesView::PropertyUpdateNotify(QString name)
{
    // The working copy is refreshed first, so whoever handles the record's signal finds the
    // current values in it.
    SyncWorkingCopy();
    for (const auto &record : records) {
        if (QString::fromUtf8(obs_property_name(record->prop)) == name) {
            emit record->PropertyUpdateNotify();
            // Leaves right after the first match, so the loop does not go on over records that a
            // handler of the signal may have replaced.
            return;
        }
    }
}

void TVCPropertiesView::resizeEvent(QResizeEvent *event)
{
    emit PropertiesResized();
    VScrollArea::resizeEvent(event);
}

void TVCPropertiesView::AddMakerKindProperty(obs_property_t *prop, int kind, QFormLayout *form, QLabel *&label,
                                             QWidget *&widget)
{
    // Each maker returns true when it has dealt with the kind, so the order decides which one is
    // asked first.
    if (AddTextMotionKind(prop, kind, form, label)) return;
    if (AddMakerKind(prop, kind, form, label, widget)) return;
    // One line per kind and run: the form stays usable without the kind's widget.
    static std::unordered_set<int> logged;
    // insert reports true only the first time a kind is seen, and the static set is shared by all
    // views, so rebuilding a form does not repeat the log line.
    if (logged.insert(kind).second)
        tvc_info(false, kModule, kFile, __LINE__, 2, "property kind %d (%s) has no widget here", kind,
                 obs_property_name(prop));
}
