/*
 * Runs the window that edits one source's filters, with the list on the left and the preview and
 * the selected filter's settings on the right. Changes go to libobs first: adding, removing and
 * dragging act on the source, and the signals it sends back update the list. A change of row goes
 * through OnCurrentItemChanged, which replaces the settings view and, for the colour lookup
 * filter, shows a second view linked to it in both directions. SetupForm has to run before
 * anything that uses the widgets, and the draw callback has to leave the display before the window
 * is gone.
 */
#include "TVCBasicFilters.h"

#include "ClearListWithItemWidgets.h"
#include "FilterTypeList.h"
#include "FocusList.h"
#include "TVCPropertiesView.h"
#include "VScrollArea.h"
#include "VisibilityCheckBox.h"
#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCColorFilterView.h"
#include "TVCDialogButtonBox.h"
#include "TVCEventFilter.h"
#include "TVCFiltersItemView.h"
#include "TVCFiltersListView.h"
#include "TVCInfoCollector.h"
#include "TVCMessageBox.h"
#include "TVCPopupMenu.h"
#include "TVCQTDisplay.h"
#include "TVCVstFilterView.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <graphics/graphics.h>
#include <graphics/matrix4.h>

#include <algorithm>
#include <cstring>

namespace {

const char *kModule = "main/filters";
const char *kNoiseSuppression = "noise_suppress_filter_rnnoise";
const char *kVst = "vst_filter";
const char *kColourLookup = "clut_filter";

// Compares the type id, not the name the user gave. A null filter or a filter without an id
// matches no type.
bool isType(obs_source_t *filter, const char *id)
{
    const char *type = filter ? obs_source_get_id(filter) : nullptr;
    return type && std::strcmp(type, id) == 0;
}

// Filters the list leaves out: noise suppression has its own place, and a scene's canvas filter is
// the draw pen's.
bool isUnlisted(obs_source_t *filter)
{
    // Loading, adding, removing and reordering share this test. If one of them used another, the
    // list rows and the index counted in ReorderFilters would drift apart.
    return isType(filter, kNoiseSuppression) || obs_filter_is_scene_canvas(filter);
}

void uiStep(const QString &controls)
{
    tvc_ui_step(false, kModule, controls.toUtf8().constData(), "Click", "window-basic-filters", __LINE__);
}

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

} // namespace

// The order of steps matters: the form is built before the filters are loaded into it, and the
// list's signals are connected after loading, so rows selected while the list fills do not each
// build a settings view.
TVCBasicFilters::TVCBasicFilters(QWidget *parent, OBSSource source_, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), source(source_)
{
    // The handler belongs to the source, and the window's OBSSource member keeps that source alive
    // as long as these connections exist.
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    sourceSignals.emplace_back(handler, "filter_add", OBSSourceFilterAdded, this);
    sourceSignals.emplace_back(handler, "filter_remove", OBSSourceFilterRemoved, this);
    sourceSignals.emplace_back(handler, "reorder_filters", OBSSourceReordered, this);
    sourceSignals.emplace_back(handler, "remove", OBSSourceRemoved, this);
    sourceSignals.emplace_back(handler, "rename", OBSSourceRenamed, this);

    // The theme's sheet 59 by its name: the enumeration has no key for it.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBasicFilters")});
    dpiHelper.setInitSize(this, QSize(910, 700));

    SetupForm();
    LoadFilters();

    // This connection has to wait for SetupForm because its callback gets the preview itself as
    // data, not the window.
    sourceSignals.emplace_back(handler, "capture_state", TVCQTDisplay::SourceCaptureState, preview);
    preview->UpdateSourceState(source);
    preview->SetShownSource(source);
    filtersListWidget->SetSource(source);

    setWindowTitle(T("Basic.Filters.Title").arg(QString::fromUtf8(obs_source_get_name(source))));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    actionRemoveFilter->setShortcut(QKeySequence(tr("Del")));
    // The shortcut works while the focus is in this window or one of its children, and the action
    // has to be added to the window for that to take effect.
    actionRemoveFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actionRemoveFilter);
    installEventFilter(CreateHotkeyEventFilter(this));

    connect(filtersListWidget, &TVCFiltersListView::CurrentItemIndexChanged, this,
            &TVCBasicFilters::OnCurrentItemChanged);
    connect(filtersListWidget, &TVCFiltersListView::RowChanged, this, &TVCBasicFilters::OnFiltersRowChanged);
    connect(addFilterButton, &QPushButton::clicked, this, &TVCBasicFilters::OnAddFilterButtonClicked);
    connect(actionRemoveFilter, &QAction::triggered, this, &TVCBasicFilters::on_actionRemoveFilter_triggered);
    QPushButton *close = buttonBox->button(QDialogButtonBox::Close);
    connect(close, &QPushButton::clicked, this, &TVCBasicFilters::close);
    // Close is the default button, so Enter closes the window and does not reset the filter.
    close->setDefault(true);
    QPushButton *reset = buttonBox->button(QDialogButtonBox::Reset);
    reset->setText(T("Defaults"));
    connect(reset, &QPushButton::clicked, this, &TVCBasicFilters::ResetFilters);

    const uint32_t flags = obs_source_get_output_flags(source);
    if (flags & OBS_SOURCE_VIDEO) {
        preview->show();
        const obs_source_type type = obs_source_get_type(source);
        // The draw callback is registered for inputs and scenes; other kinds with video show the
        // preview widget without it.
        if (type == OBS_SOURCE_TYPE_INPUT || type == OBS_SOURCE_TYPE_SCENE) {
            connect(preview, &TVCQTDisplay::DisplayCreated, this, &TVCBasicFilters::AddDrawCallback);
            // The display may exist already, in which case its DisplayCreated signal has passed;
            // otherwise the connection above adds the callback later.
            if (preview->GetDisplay()) {
                AddDrawCallback();
            }
        }
        // With a preview shown, the settings area is capped at a height scaled to the window's
        // DPI, which leaves the remaining room to the picture.
        widget_container->setMaximumHeight(TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), 244));
    } else {
        // A source without video has nothing to draw, so the settings area takes over the
        // preview's space.
        preview->setProperty("forceHidden", true);
        preview->hide();
        widget_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        widget_container->resize(size());
    }

    auto *renameAction = new QAction(filtersWidget);
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 is tied to the list's container, so pressing it while a settings field has the focus does
    // not start a rename.
    renameAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(renameAction, &QAction::triggered, this, &TVCBasicFilters::RenameFilter);
    filtersWidget->addAction(renameAction);

    // Snapshot of the filters in text form. The destructor takes another one and logs only if the
    // two differ.
    filtersTextAtOpen = TVCInfoCollector::FiltersText(source);
}

TVCBasicFilters::~TVCBasicFilters()
{
    const QString text = TVCInfoCollector::FiltersText(source);
    if (text != filtersTextAtOpen) {
        tvc_info(false, kModule, "window-basic-filters", __LINE__, 4,
                 "[TRACE-MSG] Filter setting is changed for '%s' [%s %p] \n%s", obs_source_get_name(source),
                 obs_source_get_id(source), static_cast<void *>(source.Get()),
                 text.isEmpty() ? "(No Filter)" : text.toUtf8().constData());
    }
    // closeEvent has normally done this already; the call covers a window destroyed without an
    // accepted close and does nothing the second time.
    RemoveDrawCallback();
    ClearListWithItemWidgets(filtersListWidget);
    updatePropertiesSignal.Disconnect();
    // The connections end here, while the preview that one of them points to still exists; child
    // widgets are destroyed later, in the base class.
    sourceSignals.clear();
    colorFilterViews.clear();
}

// Nests the layouts by hand: columns and the button row are stacked in outer, and columns holds
// the title and list, a separator, and the preview above the settings area. The members set here
// are used without null checks by the rest of the class.
void TVCBasicFilters::SetupForm()
{
    QWidget *form = content();
    auto *horizontalLayout_3 = new QHBoxLayout(form);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    auto *outer = new QVBoxLayout();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *columns = new QHBoxLayout();
    columns->setContentsMargins(0, 0, 0, 0);

    auto *verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    auto *titleWidget = new QWidget(form);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    auto *horizontalLayout = new QHBoxLayout(titleWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(20, 0, 10, 0);
    auto *asyncLabel = new QLabel(tr("Filters"), titleWidget);
    asyncLabel->setObjectName(QStringLiteral("asyncLabel"));
    asyncLabel->setWordWrap(false);
    horizontalLayout->addWidget(asyncLabel);
    horizontalLayout->addItem(new QSpacerItem(196, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    addFilterButton = new QPushButton(titleWidget);
    addFilterButton->setObjectName(QStringLiteral("addFilterButton"));
    // Without a focus policy, a click on this button leaves the keyboard focus where it was, for
    // example on the list.
    addFilterButton->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(addFilterButton);
    verticalLayout->addWidget(titleWidget);

    filtersWidget = new QWidget(form);
    filtersWidget->setObjectName(QStringLiteral("filtersWidget"));
    auto *verticalLayout_3 = new QVBoxLayout(filtersWidget);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    filtersListWidget = new TVCFiltersListView(filtersWidget);
    filtersListWidget->setObjectName(QStringLiteral("filtersListWidget"));
    filtersListWidget->setFocusPolicy(Qt::StrongFocus);
    filtersListWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    filtersListWidget->setFrameShape(QFrame::NoFrame);
    verticalLayout_3->addWidget(filtersListWidget);
    // Shares the list's container and starts hidden; LoadFilters and OnCurrentItemChanged show it
    // in place of the list when there is no filter to show.
    emptyDesLabel = new QLabel(tr("Basic.Filters.Empty"), filtersWidget);
    emptyDesLabel->setObjectName(QStringLiteral("emptyDesLabel"));
    emptyDesLabel->setAlignment(Qt::AlignCenter);
    emptyDesLabel->setWordWrap(true);
    emptyDesLabel->hide();
    verticalLayout_3->addWidget(emptyDesLabel);
    // The list, or the empty list's text in its place, takes the column's height: the title
    // stays at the top.
    verticalLayout->addWidget(filtersWidget, 1);
    columns->addLayout(verticalLayout);

    auto *hSeperatorLabel = new QLabel(form);
    hSeperatorLabel->setObjectName(QStringLiteral("hSeperatorLabel"));
    columns->addWidget(hSeperatorLabel);

    auto *rightContainerLayout = new QVBoxLayout();
    rightContainerLayout->setObjectName(QStringLiteral("rightContainerLayout"));
    rightContainerLayout->setContentsMargins(0, 0, 0, 0);
    auto *rightLayout = new QVBoxLayout();
    rightLayout->setObjectName(QStringLiteral("rightLayout"));
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(15, 15, 15, 0);
    preview = new TVCQTDisplay(form);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    preview->setMinimumSize(24, 24);
    horizontalLayout_5->addWidget(preview);
    rightLayout->addLayout(horizontalLayout_5);
    widget_container = new QWidget(form);
    widget_container->setObjectName(QStringLiteral("widget_container"));
    verticalLayout_container = new QVBoxLayout(widget_container);
    verticalLayout_container->setObjectName(QStringLiteral("verticalLayout_container"));
    verticalLayout_container->setContentsMargins(0, 20, 0, 0);
    verticalLayout_container->setSpacing(20);
    // Holds the selected filter's settings view. The colour filter's extra view goes into the
    // enclosing vertical layout at index 0, and so appears above this row.
    hLayout_property_view = new QHBoxLayout();
    hLayout_property_view->setObjectName(QStringLiteral("hLayout_property_view"));
    hLayout_property_view->setContentsMargins(15, 0, 15, 0);
    hLayout_property_view->setSpacing(0);
    verticalLayout_container->addLayout(hLayout_property_view);
    rightLayout->addWidget(widget_container);
    rightLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The right side gets the stretch factor of 1 in the next call, so extra window width goes to
    // the preview and settings, not to the list.
    rightContainerLayout->addLayout(rightLayout);
    columns->addLayout(rightContainerLayout, 1);
    outer->addLayout(columns, 1);

    auto *vSeperatorLabel = new QLabel(form);
    vSeperatorLabel->setObjectName(QStringLiteral("vSeperatorLabel"));
    outer->addWidget(vSeperatorLabel);
    auto *horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(4);
    buttonBox = new TVCDialogButtonBox(form);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Close | QDialogButtonBox::Reset);
    horizontalLayout_2->addWidget(buttonBox);
    outer->addLayout(horizontalLayout_2);
    horizontalLayout_3->addLayout(outer);

    actionRemoveFilter = new QAction(QIcon(QStringLiteral(":/res/images/list_remove.png")), tr("Remove"), this);
    actionRemoveFilter->setObjectName(QStringLiteral("actionRemoveFilter"));
}

// ---- libobs signals

void TVCBasicFilters::OBSSourceFilterAdded(void *param, calldata_t *data)
{
    auto *window = static_cast<TVCBasicFilters *>(param);
    auto *filter = static_cast<obs_source_t *>(calldata_ptr(data, "filter"));
    if (!filter || isUnlisted(filter)) {
        return;
    }
    // A signal raised on another thread is queued to the window's thread, because widgets may be
    // touched only there; on the window's own thread the slot runs at once. The OBSSource argument
    // holds a reference until then.
    QMetaObject::invokeMethod(window, "OnExternalFilterAdded", Q_ARG(OBSSource, OBSSource(filter)));
}

// Runs for each listed filter the source reports as added, including those created by
// AddFilterOfType. Filters present when the window opens go through LoadFilters and raise no
// alert.
void TVCBasicFilters::OnExternalFilterAdded(OBSSource filter)
{
    AddFilter(filter, false);
    // A null name skips the alert.
    if (const char *module = obs_get_external_module_display_name(obs_source_get_id(filter))) {
        tvc_alert_third_party_plugins(QString::fromUtf8(module), this);
    }
}

void TVCBasicFilters::OBSSourceFilterRemoved(void *param, calldata_t *data)
{
    auto *filter = static_cast<obs_source_t *>(calldata_ptr(data, "filter"));
    if (!filter || isUnlisted(filter)) {
        return;
    }
    // The reference carried in the argument keeps the filter valid until RemoveFilter has read its
    // name and id, even though the source has let go of it.
    QMetaObject::invokeMethod(static_cast<TVCBasicFilters *>(param), "RemoveFilter", Q_ARG(OBSSource, OBSSource(filter)));
}

void TVCBasicFilters::OBSSourceReordered(void *param, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCBasicFilters *>(param), "ReorderFilters");
}

void TVCBasicFilters::OBSSourceRemoved(void *param, calldata_t *)
{
    // The source is being removed, so the window closes by the normal route, which takes off the
    // draw callback and saves the project.
    QMetaObject::invokeMethod(static_cast<TVCBasicFilters *>(param), "close");
}

void TVCBasicFilters::OBSSourceRenamed(void *param, calldata_t *data)
{
    // The name is copied into a QString because the calldata string is valid only while the signal
    // is being handled.
    QMetaObject::invokeMethod(static_cast<TVCBasicFilters *>(param), "OnSourceRenamed",
                              Q_ARG(QString, QString::fromUtf8(calldata_string(data, "new_name"))));
}

void TVCBasicFilters::OnSourceRenamed(QString name)
{
    setWindowTitle(T("Basic.Filters.Title").arg(name));
}

void TVCBasicFilters::OBSFilterUpdateProperties(void *param, calldata_t *)
{
    // The window is the call's context object, so a queued call is dropped if the window is
    // destroyed first. The view is tested when the call runs, as the selection may have changed
    // meanwhile.
    QMetaObject::invokeMethod(static_cast<TVCBasicFilters *>(param), [window = static_cast<TVCBasicFilters *>(param)] {
        if (window->propertiesView) {
            window->propertiesView->marginsFollowScrollBar = true;
            window->propertiesView->ReloadProperties();
        }
    });
}

// ---- the list

void TVCBasicFilters::LoadFilters()
{
    // Empties the list before filling it, so a repeated call would not double the rows.
    ClearListWithItemWidgets(filtersListWidget);
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *param) {
            if (!isUnlisted(filter)) {
                static_cast<TVCBasicFilters *>(param)->AddFilter(OBSSource(filter), false);
            }
        },
        this);
    if (filtersListWidget->count() == 0) {
        filtersListWidget->hide();
        emptyDesLabel->show();
    }
    // Opens the settings of the last row directly, since the list's signal is not connected yet
    // during construction. An empty list passes -1, which leads to no filter and so to the empty
    // text.
    OnCurrentItemChanged(filtersListWidget->count() - 1);
    SaveProject();
}

// Adds the row and selects it: the first row when reorder is true, the last one otherwise. The
// callers in this class pass false.
void TVCBasicFilters::AddFilter(OBSSource filter, bool reorder)
{
    filtersListWidget->AddFilterItem(filter, reorder);
    filtersListWidget->SetCurrentRow(reorder ? 0 : filtersListWidget->count() - 1);
}

void TVCBasicFilters::AddFilter(OBSSource filter)
{
    AddFilter(filter, false);
}

// Reached through the filter_remove signal, when libobs has already detached the filter; here only
// the window catches up. The first row becomes the current one.
void TVCBasicFilters::RemoveFilter(OBSSource filter)
{
    filtersListWidget->RemoveFilterItem(filter);
    filtersListWidget->SetCurrentRow(0);
    const char *filterName = obs_source_get_name(filter);
    const char *sourceName = obs_source_get_name(source);
    if (filterName && sourceName) {
        tvc_info(false, kModule, "window-basic-filters", __LINE__, 3, "User removed filter '%s' (%s) from source '%s'",
                 filterName, obs_source_get_id(filter), sourceName);
        SaveProject();
        // Rebuilds the settings explicitly, so the removed filter's view does not stay on screen.
        // When no filter is left, this call takes the empty branch.
        OnCurrentItemChanged(filtersListWidget->CurrentRow());
    }
}

// Brings the rows into the order libobs enumerates, moving only those out of place. With rows A,
// B, C and the new order C, A, B, C is inserted at 0, its old row at 3 is deleted, and A and B are
// then found in their places.
void TVCBasicFilters::ReorderFilters()
{
    struct Walk {
        TVCBasicFilters *window;
        int index = 0;
    } walk{this};
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *param) {
            auto *walk = static_cast<Walk *>(param);
            TVCFiltersListView *list = walk->window->filtersListWidget;
            const int i = walk->index++;
            if (isUnlisted(filter)) {
                // An unlisted filter takes no row, so the index it was given is handed back to the
                // next filter.
                --walk->index;
                return;
            }
            int row = -1;
            // Rows are matched by source pointer, so filter names play no part.
            for (int r = list->count() - 1; r >= 0; --r) {
                if (list->FilterAt(r).Get() == filter) {
                    row = r;
                    break;
                }
            }
            if (row < 0 || row == i) {
                return;
            }
            QListWidgetItem *old = list->item(row);
            const TVCFiltersItemView *view = list->ItemViewAt(row);
            // The selected state is read from the old row before it goes and is carried to the new
            // one.
            const bool current = view && view->IsCurrent();
            list->InsertFilterItem(i, OBSSource(filter))->SetCurrent(current);
            // The filter being dragged also keeps the list widget's own current row, which would
            // otherwise stay with the item about to be deleted.
            if (list->MovingFilter().Get() == filter) {
                list->setCurrentRow(i);
            }
            // The old row is looked up again because the insertion may have shifted it. takeItem
            // passes ownership to the caller, hence the delete.
            delete list->takeItem(list->row(old));
        },
        &walk);
}

// Passes a finished drag on to libobs. No row is moved here; that happens in ReorderFilters once
// the source reports the new order.
void TVCBasicFilters::OnFiltersRowChanged(int pre, int next)
{
    // A drag that started on no row carries no filter: nothing moves.
    OBSSource filter = filtersListWidget->FilterAt(pre);
    if (pre == next || !filter) {
        return;
    }
    // The last argument is the signed distance: a drag from row 3 to row 1 gives -2.
    obs_source_filter_set_order_by_index(source, filter, next - pre);
}

// Asks first, then removes the filter from the source alone. The row goes when the filter_remove
// signal comes back, the same route as for a removal made elsewhere.
void TVCBasicFilters::on_actionRemoveFilter_triggered()
{
    OBSSource filter = filtersListWidget->FilterAt(filtersListWidget->CurrentRow());
    if (filter && TVCFiltersListView::ConfirmRemoveFilter(this, filter)) {
        obs_source_filter_remove(source, filter);
    }
}

void TVCBasicFilters::RenameFilter()
{
    filtersListWidget->RenameCurrentFilter();
}

// ---- the settings of the selected filter

TVCColorFilterView *TVCBasicFilters::ColorFilterView(const QString &filterName) const
{
    return colorFilterViews.value(filterName);
}

// Keeps one colour view per filter name, reuses it on later selections and hides the others. The
// caller puts the returned view into the layout.
TVCColorFilterView *TVCBasicFilters::ShowColorFilterView(OBSSource filter)
{
    const QString name = QString::fromUtf8(obs_source_get_name(filter));
    TVCColorFilterView *shown = nullptr;
    for (auto it = colorFilterViews.begin(); it != colorFilterViews.end(); ++it) {
        // An entry may hold a null pointer when its view was deleted elsewhere; it is skipped, and
        // the insert below replaces it if the name matches.
        if (!it.value()) {
            continue;
        }
        if (it.key() == name) {
            shown = it.value();
            shown->show();
        } else {
            it.value()->hide();
        }
    }
    if (!shown) {
        shown = new TVCColorFilterView(filter, this);
        // These connections are made once, at creation. Their slots look up the current settings
        // view at the time of the call, so they survive its replacement.
        connect(shown, &TVCColorFilterView::OriginalPressed, this, &TVCBasicFilters::OnColorFilterOriginalPressed);
        connect(shown, &TVCColorFilterView::ColorFilterValueChanged, this,
                &TVCBasicFilters::UpdatePropertyColorFilterValue);
        colorFilterViews.insert(name, shown);
        shown->show();
    }
    return shown;
}

void TVCBasicFilters::OnCurrentItemChanged(int row)
{
    // Takes down the previous settings view before looking at the new row, so it is gone even when
    // that row has no filter.
    if (currentView) {
        // The signal belongs to the previously selected filter; left connected, its property
        // updates would reload the view of another filter.
        updatePropertiesSignal.Disconnect();
        hLayout_property_view->removeWidget(currentView);
        currentView->hide();
        // Deletion waits for the event loop, so code of the view that is still running can finish.
        currentView->deleteLater();
        currentView = nullptr;
    }
    OBSSource filter = filtersListWidget->FilterAt(row);
    if (!filter) {
        emptyDesLabel->show();
        filtersListWidget->hide();
        // With no filter left to show, the colour views are discarded, not just hidden, and the
        // map is cleared with them.
        for (const QPointer<TVCColorFilterView> &view : colorFilterViews) {
            if (view) {
                verticalLayout_container->removeWidget(view);
                view->deleteLater();
            }
        }
        colorFilterViews.clear();
        return;
    }
    emptyDesLabel->hide();
    if (isType(filter, kColourLookup)) {
        TVCColorFilterView *view = ShowColorFilterView(filter);
        verticalLayout_container->insertWidget(0, view);
    } else {
        // Colour views are kept but hidden while another type is selected, so coming back to one
        // does not create it again.
        for (const QPointer<TVCColorFilterView> &view : colorFilterViews) {
            if (view) {
                view->hide();
            }
        }
    }
    const char *id = obs_source_get_id(filter);
    if (!id || !*id) {
        return;
    }
    // Returns a counted reference to the filter's live settings, which the auto-release wrapper
    // drops at the end of the method.
    OBSDataAutoRelease settings = obs_source_get_settings(filter);
    QWidget *view = nullptr;
    // Filters other than VST get the generic properties view, built from what the filter
    // describes; a VST filter gets a view of its own and no update_properties connection.
    if (!isType(filter, kVst)) {
        auto *properties = new TVCPropertiesView(nullptr, settings, filter.Get(), obs_source_properties, obs_source_update,
                                                 0, -1, false, !isType(filter, kColourLookup), colorFilterOriginal,
                                                 true, TVCDpiHelper(), true);
        properties->marginsFollowScrollBar = true;
        properties->RefreshProperties();
        // One half of the colour link: a change in the properties goes to the colour view. The
        // other half is connected in ShowColorFilterView and ends in
        // UpdatePropertyColorFilterValue.
        connect(properties, &TVCPropertiesView::ColorFilterValueChanged, this,
                &TVCBasicFilters::OnColorFilterValueChanged);
        // The window stands between the two views, so a new properties view only has to be
        // connected here. It learns the state set earlier from the colorFilterOriginal argument
        // above.
        connect(this, &TVCBasicFilters::colorFilterOriginalPressedSignal, properties,
                &TVCPropertiesView::OnColorFilterOriginalPressed);
        updatePropertiesSignal.Connect(obs_source_get_signal_handler(filter), "update_properties",
                                       OBSFilterUpdateProperties, this);
        propertiesView = properties;
        view = properties;
    } else {
        view = new TVCVstFilterView(settings, filter);
    }
    hLayout_property_view->addWidget(view);
    view->show();
    // The view is created after the window has been scaled, so it needs its own DPI update.
    TVCDpiHelper::dpiDynamicUpdate(view, true);
    currentView = view;
}

// Returns the selected filter to its defaults. The settings are cleared first, then the filter is
// told to update and the views are refreshed, because the views would otherwise go on showing the
// old values.
void TVCBasicFilters::ResetFilters()
{
    OBSSource filter = filtersListWidget->FilterAt(filtersListWidget->CurrentRow());
    if (!filter) {
        return;
    }
    OBSDataAutoRelease settings = obs_source_get_settings(filter);
    // Removes the user's values and leaves the defaults. The object is the one the filter uses,
    // not a copy, so the filter is affected without writing anything back.
    obs_data_clear(settings);
    const char *id = obs_source_get_id(filter);
    if (!id || !*id) {
        return;
    }
    if (!isType(filter, kVst)) {
        if (propertiesView) {
            // Edits still waiting in the view are dropped before anything is applied, so they
            // cannot be written over the cleared settings.
            propertiesView->ForgetPendingChanges();
            if (!propertiesView->DeferUpdate()) {
                // A null settings argument merges nothing and just makes the filter read its
                // current settings again. It is left out here when the view defers its updates.
                obs_source_update(filter, nullptr);
            }
            propertiesView->marginsFollowScrollBar = true;
            propertiesView->ReloadProperties();
        } else {
            obs_source_update(filter, nullptr);
        }
    } else if (auto *vst = qobject_cast<TVCVstFilterView *>(currentView.data())) {
        // The VST view resets the plugin's state itself, so obs_source_update is not called from
        // here for this type.
        vst->ResetPluginState();
    }
    for (const QPointer<TVCColorFilterView> &view : colorFilterViews) {
        // Matched by source pointer, not by the map's name key; the first match ends the search.
        if (view && view->GetSource() == filter) {
            view->ResetColorFilter();
            break;
        }
    }
}

// The state is stored as well as sent on, so a properties view created after the next change of
// row starts with it.
void TVCBasicFilters::OnColorFilterOriginalPressed(bool state)
{
    colorFilterOriginal = state;
    emit colorFilterOriginalPressedSignal(state);
}

void TVCBasicFilters::OnColorFilterValueChanged(int value)
{
    // The view is found through the current row's filter name. With no filter selected, or one
    // without a colour view, the value is dropped.
    OBSSource filter = filtersListWidget->FilterAt(filtersListWidget->CurrentRow());
    if (TVCColorFilterView *view = filter ? ColorFilterView(QString::fromUtf8(obs_source_get_name(filter))) : nullptr) {
        view->SetCurrentValue(value);
    }
}

// Counterpart of OnColorFilterValueChanged, from the colour view to the properties view.
void TVCBasicFilters::UpdatePropertyColorFilterValue(int value, bool isOriginal)
{
    if (propertiesView) {
        propertiesView->UpdateColorFilterValue(value, isOriginal);
    }
}

// ---- adding filters

QList<QAction *> TVCBasicFilters::FilterTypeActions(bool asynchronous, QObject *owner)
{
    std::vector<FilterTypeGroup> groups;
    std::vector<std::string> others;
    // Fills two lists: grouped types, which carry a tooltip text key, and the others, which get an
    // empty tooltip. The actions keep that order, groups first.
    GetFilterTypeList(this, asynchronous, obs_source_get_output_flags(source), groups, others);
    QList<QAction *> actions;
    const auto add = [&](const std::string &id, const QString &toolTip) {
        auto *action = new QAction(QString::fromUtf8(obs_source_get_display_name(id.c_str())), owner);
        action->setToolTip(toolTip);
        // The type id travels in the action's data and is read back in AddFilterFromAction; the
        // visible text is a display name and cannot serve as the id.
        action->setData(QString::fromStdString(id));
        connect(action, &QAction::triggered, this, &TVCBasicFilters::AddFilterFromAction);
        actions << action;
    };
    for (const FilterTypeGroup &group : groups) {
        for (const auto &entry : group) {
            add(entry.first, T(entry.second.c_str()));
        }
    }
    for (const std::string &id : others) {
        add(id, QString());
    }
    return actions;
}

void TVCBasicFilters::FillAddMenu(QMenu &menu)
{
    const auto submenu = [&](bool asynchronous, const char *title) -> QMenu * {
        auto *sub = new QMenu(T(title), &menu);
        sub->setToolTipsVisible(true);
        sub->addActions(FilterTypeActions(asynchronous, sub));
        // An empty submenu is deleted at once and reported as null, so the callers below add no
        // entry for it.
        if (sub->isEmpty()) {
            delete sub;
            return nullptr;
        }
        return sub;
    };
    const auto disabledEntry = [&](const char *title) { menu.addAction(T(title))->setEnabled(false); };
    const uint32_t flags = obs_source_get_output_flags(source);
    const bool video = flags & OBS_SOURCE_VIDEO;
    // Three cases follow. An image with video alone gets effect filters and a disabled audio
    // entry; a microphone with audio alone gets the reverse; a camera with asynchronous video has
    // both bits and gets both submenus. The last branch also takes a source with none of these
    // flags.
    const bool audioOrAsync = flags & (OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC);
    if (audioOrAsync && !video) {
        disabledEntry("Basic.Filters.EffectFilters");
        if (QMenu *async = submenu(true, "Basic.Filters.AsyncFilters")) {
            menu.addMenu(async);
        }
    } else if (video && !audioOrAsync) {
        if (QMenu *effects = submenu(false, "Basic.Filters.EffectFilters")) {
            menu.addMenu(effects);
        }
        disabledEntry("Basic.Filters.AsyncFilters");
    } else {
        if (QMenu *effects = submenu(false, "Basic.Filters.EffectFilters")) {
            menu.addMenu(effects);
        }
        if (QMenu *async = submenu(true, "Basic.Filters.AsyncFilters")) {
            menu.addMenu(async);
        }
    }
}

void TVCBasicFilters::OnAddFilterButtonClicked()
{
    tvc_ui_step(false, kModule, "Add Filter Button", "Click", "window-basic-filters", __LINE__);
    // The menu lives on the stack and owns its submenus, which own their actions, so all of them
    // are freed when this method returns.
    QMenu menu(T("Add"), this);
    FillAddMenu(menu);
    TVCPopupMenu popup(&menu, true, this, TVCDpiHelper());
    popup.exec(QCursor::pos(), nullptr);
}

void TVCBasicFilters::AddFilterFromAction()
{
    // The clicked action is identified through sender(), so this slot does nothing when called
    // directly and not by a signal.
    auto *action = qobject_cast<QAction *>(sender());
    const QString id = action ? action->data().toString() : QString();
    if (!id.isEmpty()) {
        AddFilterOfType(id);
    }
}

// Asks for a name until a usable one is given or the user cancels, then creates the filter and
// attaches it to the source. The list row is not added here; the filter_add signal brings it.
void TVCBasicFilters::AddFilterOfType(const QString &id)
{
    const QByteArray type = id.toUtf8();
    for (;;) {
        uiStep(QStringLiteral("Filter ") + id + QStringLiteral(" Clicked In Right Popup Menu"));
        const QString displayName = QString::fromUtf8(obs_source_get_display_name(type.constData()));
        QString proposed = displayName;
        // Finds the first free default name. If Blur and Blur 2 are taken, the proposal moves from
        // Blur to Blur 2 and stops at Blur 3.
        for (int number = 2;; ++number) {
            // The lookup returns a new reference, which the wrapper releases on each pass.
            OBSSourceAutoRelease taken = obs_source_get_filter_by_name(source, proposed.toUtf8().constData());
            if (!taken) {
                break;
            }
            proposed = QStringLiteral("%1 %2").arg(displayName).arg(number);
        }
        std::string answer;
        if (!NameDialog::AskForName(this, T("Basic.Filters.AddFilter.Title"), T("Basic.Filters.AddFilter.Text"), answer,
                                    proposed, 100)) {
            return;
        }
        // Trims the ends and joins runs of white space, so an entry of spaces alone counts as
        // empty and is refused below.
        const QByteArray name = QString::fromStdString(answer).simplified().toUtf8();
        if (name.isEmpty()) {
            TVCMessageBox::warning(this, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
            continue;
        }
        // The proposed name was free, but the user may have typed another, so the final name is
        // checked again. Names have to be unique within this source.
        OBSSourceAutoRelease existing = obs_source_get_filter_by_name(source, name.constData());
        if (existing) {
            TVCMessageBox::warning(this, T("NameExists.Title"), T("NameExists.Text"));
            continue;
        }
        // Null settings mean the type's defaults. If creation fails, nothing is added and the
        // method returns without a message.
        OBSSourceAutoRelease filter = obs_source_create(type.constData(), name.constData(), nullptr, nullptr);
        if (filter) {
            tvc_info(false, kModule, "window-basic-filters", __LINE__, 3, "User added filter '%s' (%s) to source '%s'",
                     name.constData(), type.constData(), obs_source_get_name(source));
            // The source takes its own reference, so the one from creation can be released at the
            // end of this pass.
            obs_source_filter_add(source, filter);
            tvc_send_analog(7, {{QStringLiteral("filterType"), tvc_get_analog_filter_id(type.constData())}});
        }
        return;
    }
}

// ---- preview and closing

void TVCBasicFilters::DrawPreview(void *data, uint32_t cx, uint32_t cy)
{
    // libobs calls this from its graphics thread for each frame of the display, so no widget may
    // be touched here.
    auto *window = static_cast<TVCBasicFilters *>(data);
    obs_source_t *shown = window->source;
    // Sizes are raised to at least 1, because a source without a picture yet reports 0 and would
    // be a divisor below.
    const uint32_t sourceCx = std::max(obs_source_get_width(shown), 1u);
    const uint32_t sourceCy = std::max(obs_source_get_height(shown), 1u);
    cx = std::max(cx, 1u);
    cy = std::max(cy, 1u);
    // The smaller ratio makes the whole picture fit. A 1920x1080 source in a 960x600 display has
    // ratios 0.5 and about 0.56; 0.5 gives 960x540, and the 60 spare rows are split into y = 30.
    const double scale = std::min(double(cx) / sourceCx, double(cy) / sourceCy);
    const int newCx = int(scale * sourceCx);
    const int newCy = int(scale * sourceCy);
    const int x = (int(cx) - newCx) / 2;
    const int y = (int(cy) - newCy) / 2;

    gs_viewport_push();
    gs_projection_push();
    // The projection uses the source's own pixels as units, and the viewport set next does the
    // scaling and centring.
    gs_ortho(0.0f, float(sourceCx), 0.0f, float(sourceCy), -100.0f, 100.0f);
    gs_set_viewport(x, y, newCx, newCy);
    obs_source_video_render(shown);
    // The earlier projection and viewport are restored, as the display goes on drawing with them
    // after this callback.
    gs_projection_pop();
    gs_viewport_pop();
}

// May be called several times, from the constructor and on DisplayCreated; the flag keeps the
// callback from being registered twice, which would draw the source twice per frame.
void TVCBasicFilters::AddDrawCallback()
{
    if (!drawCallbackAdded && preview->GetDisplay()) {
        obs_display_add_draw_callback(preview->GetDisplay(), DrawPreview, this);
        drawCallbackAdded = true;
    }
}

void TVCBasicFilters::RemoveDrawCallback()
{
    if (!drawCallbackAdded) {
        return;
    }
    if (!preview->GetDisplay()) {
        preview->CreateDisplay();
    }
    if (preview->GetDisplay()) {
        // Callback and data have to be the same pair as in AddDrawCallback, since libobs finds the
        // entry by both.
        obs_display_remove_draw_callback(preview->GetDisplay(), DrawPreview, this);
    }
    drawCallbackAdded = false;
}

void TVCBasicFilters::closeEvent(QCloseEvent *event)
{
    TVCDialogView::closeEvent(event);
    // The base class may refuse the close. The preview then keeps drawing and nothing is saved, so
    // this test has to follow the base call.
    if (event->isAccepted()) {
        RemoveDrawCallback();
        SaveProject();
    }
}

void TVCBasicFilters::SaveProject()
{
    obs_frontend_save();
}
