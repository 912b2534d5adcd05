/*
 * Builds the advanced audio window and keeps its rows matched to the sources that are playing. The
 * constructor connects to the global activation signals, lays out a fixed header above a scrolling
 * area and then enumerates the sources already active. Later sources arrive through the static
 * callbacks, which hand a counted reference to the SourceAdded and SourceRemoved slots. The
 * controls list owns the rows and holds them in name order, and the grid is rebuilt from it after
 * each insertion. Closing the window deletes it, and the destructor then has the main window save
 * the project.
 */
#include "TVCBasicAdvAudio.h"

#include "TVCAdvAudioCtrl.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCEventFilter.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Both tests are needed: the flag says the source type can produce sound, the second call that
// this source's audio is switched on now.
bool hasActiveAudio(obs_source_t *source)
{
    return (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) && obs_source_audio_active(source);
}

} // namespace

TVCBasicAdvAudio::TVCBasicAdvAudio(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    signal_handler_t *handler = obs_get_signal_handler();
    sourceAddedSignal.Connect(handler, "source_activate", OBSSourceActivated, this);
    sourceRemovedSignal.Connect(handler, "source_deactivate", OBSSourceDeactivated, this);

    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBasicAdvAudio")});

    mainLayout = new QGridLayout;
    mainLayout->setHorizontalSpacing(0);
    mainLayout->setVerticalSpacing(10);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    // The header lies outside the scroll area so the titles stay in view while the rows move. It
    // shares no layout with the grid, so a width changed here has to be matched in the rows by
    // hand.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    const QString labelCss = QStringLiteral("font-weight:bold; font-size: /*hdpi*/ 14px; min-height: /*hdpi*/ 32px; "
                                            "max-height: /*hdpi*/ 32px; ");
    auto label = [&](const char *key) {
        auto *l = new QLabel(TVCApplication::LocaleText(key));
        dpiHelper.setStyleSheet(l, labelCss);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->addWidget(l);
        return l;
    };
    // Spacer widths are given in unscaled units and pass through calculate for this window's DPI.
    auto spacer = [&](int width, bool tall) {
        const int w = TVCDpiHelper::calculate(this, width);
        header->addItem(tall ? new QSpacerItem(w, TVCDpiHelper::calculate(this, 20), QSizePolicy::Fixed,
                                               QSizePolicy::Minimum)
                             : new QSpacerItem(w, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    };
    QLabel *l = label("Basic.AdvAudio.Name");
    dpiHelper.setMinimumWidth(l, 130);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    spacer(23, false);
    dpiHelper.setFixedWidth(label("Basic.AdvAudio.Monitoring"), 197);
    spacer(10, false);
    dpiHelper.setMinimumWidth(label("Basic.AdvAudio.Volume"), 110);
    spacer(25, true);
    dpiHelper.setFixedWidth(label("Basic.AdvAudio.Balance"), 159);
    spacer(10, true);
    l = label("Basic.AdvAudio.Mono");
    dpiHelper.setFixedWidth(l, 95);
    l->setAlignment(Qt::AlignCenter);
    spacer(15, true);
    l = label("Basic.AdvAudio.SyncOffset");
    dpiHelper.setMinimumWidth(l, 110);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    spacer(25, true);
    l = label("Basic.AdvAudio.AudioTracks");
    dpiHelper.setMinimumWidth(l, 258);
    dpiHelper.setMaximumWidth(l, 268);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    controlArea = new QWidget;
    controlArea->setLayout(mainLayout);
    controlArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *vlayout = new QVBoxLayout;
    vlayout->setContentsMargins(0, 0, 0, 0);
    vlayout->addWidget(controlArea);
    auto *widget = new QWidget;
    widget->setLayout(vlayout);
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("advScrollArea"));
    scrollArea->setWidget(widget);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);

    auto *contentLayout = new QVBoxLayout(content());
    contentLayout->setContentsMargins(25, 30, 3, 30);
    contentLayout->addLayout(header);
    contentLayout->addWidget(scrollArea);

    installEventFilter(CreateHotkeyEventFilter(this));

    // The activation signals report changes from now on; sources that were already active are
    // picked up by this pass. Returning true keeps the enumeration going.
    obs_enum_sources(
        [](void *data, obs_source_t *source) {
            if (hasActiveAudio(source) && obs_source_active(source))
                static_cast<TVCBasicAdvAudio *>(data)->AddAudioSource(source);
            return true;
        },
        this);

    dpiHelper.setMinimumSize(this, QSize(1102, 280));
    dpiHelper.setInitSize(this, QSize(1202, 480));
    setHasMaxResButton(true);
    setWindowTitle(TVCApplication::LocaleText("Basic.AdvAudio"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(false);
    // The window frees itself on close, which is what brings the destructor and its project save
    // into play.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The window filters its own events, so eventFilter sees the layout requests sent to it.
    installEventFilter(this);
}

TVCBasicAdvAudio::~TVCBasicAdvAudio()
{
    // The signals go first, so that no new activation reaches a window whose rows are being
    // deleted.
    sourceAddedSignal.Disconnect();
    sourceRemovedSignal.Disconnect();
    qDeleteAll(controls);
    controls.clear();
    // A parent of another type, or none, means nothing is saved here.
    if (TVCMainWindow *main = qobject_cast<TVCMainWindow *>(parent()))
        main->SaveProject();
}

void TVCBasicAdvAudio::OBSSourceActivated(void *data, calldata_t *calldata)
{
    // OBSSource takes a reference, so the source outlives this signal even when the slot call is
    // queued from another thread to the window's.
    OBSSource source(static_cast<obs_source_t *>(calldata_ptr(calldata, "source")));
    QMetaObject::invokeMethod(static_cast<TVCBasicAdvAudio *>(data), "SourceAdded", Q_ARG(OBSSource, source));
}

void TVCBasicAdvAudio::OBSSourceDeactivated(void *data, calldata_t *calldata)
{
    OBSSource source(static_cast<obs_source_t *>(calldata_ptr(calldata, "source")));
    QMetaObject::invokeMethod(static_cast<TVCBasicAdvAudio *>(data), "SourceRemoved", Q_ARG(OBSSource, source));
}

// Adds a row unless one with the same name is there, so a source met both in the enumeration and
// by signal appears once.
void TVCBasicAdvAudio::AddAudioSource(obs_source_t *source)
{
    const QString name = QString::fromUtf8(obs_source_get_name(source));
    for (TVCAdvAudioCtrl *row : qAsConst(controls))
        if (row->objectName() == name)
            return;
    auto *row = new TVCAdvAudioCtrl(controlArea, source);
    TVCDpiHelper::dpiDynamicUpdate(controlArea, true);
    row->setObjectName(name);
    int at = 0;
    // Finds the first row with a greater name. With Desktop and Mic listed, Game stops at index 1,
    // between them. QString compares character codes, so capitals come before small letters.
    while (at < controls.size() && !(controls[at]->objectName() > name))
        ++at;
    controls.insert(at, row);
    RebuildGrid();
}

void TVCBasicAdvAudio::RebuildGrid()
{
    // Sound form: a fresh grid each time, so each source has one grid row and the rows follow
    // the list's name order without leaving empty rows above them.
    delete mainLayout;
    // A widget accepts a new layout only once the old one is gone, hence the delete before this.
    // Deleting a layout leaves the widgets it arranged alive.
    mainLayout = new QGridLayout(controlArea);
    mainLayout->setHorizontalSpacing(0);
    mainLayout->setVerticalSpacing(10);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    for (TVCAdvAudioCtrl *row : qAsConst(controls))
        row->AppendToGrid(mainLayout);
}

void TVCBasicAdvAudio::SourceAdded(OBSSource source)
{
    if (source && hasActiveAudio(source))
        AddAudioSource(source);
}

// Audio activity is not tested here, since a source being deactivated may already have lost it;
// the type's audio flag is enough to pass over the rest.
void TVCBasicAdvAudio::SourceRemoved(OBSSource source)
{
    if (!source || !(obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO))
        return;
    for (int i = 0; i < controls.size(); ++i) {
        if (controls[i]->GetSource() == source) {
            // takeAt removes the pointer from the list before the row dies, and the return ends a
            // loop whose indexes no longer fit.
            delete controls.takeAt(i);
            return;
        }
    }
}

bool TVCBasicAdvAudio::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request means widths may have changed, so the names are shortened afresh. The event
    // is passed on to the base class, not consumed.
    if (watched == this && event->type() == QEvent::LayoutRequest)
        for (TVCAdvAudioCtrl *row : qAsConst(controls))
            row->ElideNameLabel();
    return TVCDialogView::eventFilter(watched, event);
}
