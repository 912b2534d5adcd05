// The filters window over real libobs and the stock filter modules: naming new filters, filters
// added, removed and reordered by others, the drop table of the list, the colour-lookup view
// beside its properties and the main window's way in.

#include "FiltersTestSupport.h"
#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicFilters.h"
#include "TVCMainView.h"
#include "TVCColorFilterView.h"
#include "TVCFiltersItemView.h"
#include "TVCFiltersListView.h"
#include "TVCVstFilterView.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QCheckBox>
#include <QImageReader>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QMimeData>
#include <QPluginLoader>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

namespace {

const char *kTestInput = "tvc_filters_test_input";

void registerInput(const char *id = kTestInput, uint32_t flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO)
{
    obs_source_info info = {};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = flags;
    info.get_name = [](void *) { return "filters test input"; };
    info.create = [](obs_data_t *, obs_source_t *) -> void * { return reinterpret_cast<void *>(1); };
    info.destroy = [](void *) {};
    info.get_width = [](void *) -> uint32_t { return 64; };
    info.get_height = [](void *) -> uint32_t { return 36; };
    if (flags & OBS_SOURCE_VIDEO) {
        info.video_render = [](void *, gs_effect_t *) {};
    }
    obs_register_source(&info);
}

// Stands for the noise suppression that the mixer adds; the window never lists it.
void registerHiddenFilter()
{
    obs_source_info info = {};
    info.id = "noise_suppress_filter_rnnoise";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "hidden noise suppression"; };
    info.create = [](obs_data_t *, obs_source_t *) -> void * { return reinterpret_cast<void *>(1); };
    info.destroy = [](void *) {};
    info.filter_audio = [](void *, obs_audio_data *audio) { return audio; };
    obs_register_source(&info);
}

QStringList filterNames(obs_source_t *source)
{
    QStringList names;
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *param) {
            *static_cast<QStringList *>(param) << QString::fromUtf8(obs_source_get_name(filter));
        },
        &names);
    return names;
}

QStringList rowNames(TVCFiltersListView *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names << QString::fromUtf8(obs_source_get_name(list->FilterAt(row)));
    }
    return names;
}

void addFilter(obs_source_t *source, const char *id, const char *name)
{
    OBSSourceAutoRelease filter = obs_source_create(id, name, nullptr, nullptr);
    obs_source_filter_add(source, filter);
}

QAction *typeAction(TVCBasicFilters *window, bool asynchronous, const char *id, QObject *owner)
{
    for (QAction *action : window->FilterTypeActions(asynchronous, owner)) {
        if (action->data().toString() == QLatin1String(id)) {
            return action;
        }
    }
    return nullptr;
}

// How far the check box's indicator is from a picture drawn to fill it, both over black: the mean
// difference of the channels, 0 to 255.
double pictureDistance(QCheckBox *box, const QString &picture)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QImage shown(box->size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    box->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage wanted(box->size(), QImage::Format_RGB32);
    wanted.fill(Qt::black);
    QImageReader reader(picture);
    reader.setScaledSize(indicator.size());
    QPainter(&wanted).drawImage(indicator.topLeft(), reader.read());
    double sum = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = wanted.pixel(x, y);
            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    }
    return sum / (3.0 * qMax(1, indicator.width() * indicator.height()));
}

} // namespace

class FiltersWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir program;
    OBSSourceAutoRelease source;
    std::unique_ptr<TVCBasicFilters> window;

    TVCBasicFilters *open()
    {
        window = std::make_unique<TVCBasicFilters>(nullptr, OBSSource(source.Get()));
        window->show();
        return window.get();
    }

    // The window styled as the program's start styles it: the theme loaded by the application
    // (its module and the program's sheet), opened by the main window inside its frame, under
    // whose sheets it sits.
    std::unique_ptr<TVCMainView> frame;
    TVCBasicFilters *openInTheStudio()
    {
        if (!App()->LoadTheme(QStringLiteral("Dark"), tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"))) {
            return nullptr;
        }
        frame = std::make_unique<TVCMainView>(nullptr, TVCDpiHelper());
        auto *main = new TVCBasic(frame.get(), TVCDpiHelper());
        frame->show();
        main->OpenSourceFilters(OBSSource(source.Get()));
        return main->FiltersWindow();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(filters_test::useProgramData(program.path()));
        QVERIFY(filters_test::startObs());
        registerInput();
        registerHiddenFilter();
        registerInput("tvc_filters_test_audio", OBS_SOURCE_AUDIO);
        registerInput("tvc_filters_test_video", OBS_SOURCE_VIDEO);
    }

    void cleanupTestCase()
    {
        tvc::test::shutdownObs();
    }

    void init()
    {
        source = obs_source_create(kTestInput, "Camera", nullptr, nullptr);
        QVERIFY(source);
    }

    void cleanup()
    {
        window.reset();
        frame.reset();
        qApp->setStyleSheet(QString());
        obs_source_remove(source);
        source = nullptr;
    }

    // "Gain", then "Gain 2"; a blank answer and a taken name are refused and asked again with the
    // proposal; Cancel adds nothing.
    void addingNamesFilters()
    {
        TVCBasicFilters *filters = open();
        QObject owner;
        QAction *gain = typeAction(filters, true, "gain_filter", &owner);
        QVERIFY(gain);
        QCOMPARE(gain->text(), QString::fromUtf8(obs_source_get_display_name("gain_filter")));
        const QString display = gain->text();

        filters_test::ModalScript script;
        script.names = {std::nullopt};
        gain->trigger();
        QCOMPARE(filterNames(source), QStringList{display});

        script.names = {QStringLiteral("   "), QString(display), std::nullopt};
        gain->trigger();
        QCOMPARE(script.proposed, (QStringList{display, display + " 2", display + " 2", display + " 2"}));
        QCOMPARE(script.alerts.size(), 2);
        QVERIFY(script.alerts[0].contains(TVCApp::LocaleText("NoNameEntered.Text")));
        QVERIFY(script.alerts[1].contains(TVCApp::LocaleText("NameExists.Text")));
        QCOMPARE(filterNames(source), (QStringList{display, display + " 2"}));

        // Inner runs of blanks become one; the row follows libobs's filter_add and is current.
        script.names = {QStringLiteral("  My   gain ")};
        gain->trigger();
        QCOMPARE(filterNames(source).last(), QStringLiteral("My gain"));
        QCOMPARE(rowNames(filters->FiltersList()), filterNames(source));
        QCOMPARE(filters->FiltersList()->CurrentRow(), 2);
    }

    // The add menu's lists follow the source's kind: the colour-lookup filter is an effect, the
    // gain an audio filter; the hidden noise suppression is in neither.
    void typeListsFitSource()
    {
        TVCBasicFilters *filters = open();
        QObject owner;
        QVERIFY(typeAction(filters, false, "clut_filter", &owner));
        QVERIFY(!typeAction(filters, true, "clut_filter", &owner));
        QVERIFY(typeAction(filters, true, "gain_filter", &owner));
        QVERIFY(!typeAction(filters, false, "gain_filter", &owner));
        QVERIFY(!typeAction(filters, true, "noise_suppress_filter_rnnoise", &owner));
    }

    void addMenuBySourceKind_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("entries"); // "menu:" a submenu, "off:" a disabled entry
        QTest::addColumn<bool>("preview");
        QTest::newRow("audio only") << "tvc_filters_test_audio"
                                    << QStringList{"off:Effect Filters", "menu:Audio/Video Filters"} << false;
        QTest::newRow("video only") << "tvc_filters_test_video"
                                    << QStringList{"menu:Effect Filters", "off:Audio/Video Filters"} << true;
        QTest::newRow("audio and video") << kTestInput
                                         << QStringList{"menu:Effect Filters", "menu:Audio/Video Filters"} << true;
    }

    // The add menu follows the source's kind; a source without video has no preview.
    void addMenuBySourceKind()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, entries);
        QFETCH(bool, preview);
        OBSSourceAutoRelease kind = obs_source_create(id.toUtf8().constData(), "Kind", nullptr, nullptr);
        QVERIFY(kind);
        TVCBasicFilters filters(nullptr, OBSSource(kind.Get()));
        filters.show();
        QMenu menu;
        filters.FillAddMenu(menu);
        QStringList shown;
        for (QAction *action : menu.actions()) {
            shown << QString::fromLatin1(action->menu() ? "menu:" : action->isEnabled() ? "" : "off:") + action->text();
        }
        QCOMPARE(shown, entries);
        auto *display = filters.findChild<QWidget *>("preview");
        QCOMPARE(display->isVisibleTo(&filters), preview);
        QCOMPARE(display->property("forceHidden").toBool(), !preview);
        filters.close();
        obs_source_remove(kind);
    }

    // Filters added and removed elsewhere show at once; the hidden one never does.
    void followsOtherChanges()
    {
        addFilter(source, "gain_filter", "First");
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        QCOMPARE(rowNames(list), QStringList{"First"});

        addFilter(source, "color_filter", "Pasted");
        QCOMPARE(rowNames(list), (QStringList{"First", "Pasted"}));
        QCOMPARE(list->CurrentRow(), 1);
        QVERIFY(filters->CurrentView());
        addFilter(source, "noise_suppress_filter_rnnoise", "Hidden");
        QCOMPARE(rowNames(list), (QStringList{"First", "Pasted"}));

        OBSSourceAutoRelease pasted = obs_source_get_filter_by_name(source, "Pasted");
        obs_source_filter_remove(source, pasted);
        QCOMPARE(rowNames(list), QStringList{"First"});
        QCOMPARE(list->CurrentRow(), 0);
        OBSSourceAutoRelease first = obs_source_get_filter_by_name(source, "First");
        obs_source_filter_remove(source, first);
        QCOMPARE(list->count(), 0);
        QVERIFY(!filters->CurrentView());
        QVERIFY(filters->findChild<QLabel *>("emptyDesLabel")->isVisibleTo(filters));
        QVERIFY(!list->isVisibleTo(filters));
    }

    void dropTargets_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("onto"); // -1: below every row
        QTest::addColumn<bool>("upper");
        QTest::addColumn<int>("target");
        QTest::newRow("first onto upper part of row 3") << 0 << 3 << true << 2;
        QTest::newRow("first onto lower part of row 3") << 0 << 3 << false << 3;
        QTest::newRow("row 4 onto lower part of row 1") << 4 << 1 << false << 2;
        QTest::newRow("row 4 onto upper part of row 1") << 4 << 1 << true << 1;
        QTest::newRow("row 2 onto itself") << 2 << 2 << true << 2;
        QTest::newRow("first below every row") << 0 << -1 << false << 4;
        QTest::newRow("last onto upper part of row 0") << 4 << 0 << true << 0;
    }

    // The drop table by row geometry; the upper part is the first 20 pixels of a row.
    void dropTargets()
    {
        QFETCH(int, drag);
        QFETCH(int, onto);
        QFETCH(bool, upper);
        QFETCH(int, target);
        for (const char *name : {"A", "B", "C", "D", "E"}) {
            addFilter(source, "gain_filter", name);
        }
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        list->setFixedHeight(5 * 60 + 100);
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        QRect rect = list->visualItemRect(list->item(onto < 0 ? 4 : onto));
        QVERIFY(rect.height() > 25);
        const QPoint pos = onto < 0 ? QPoint(rect.center().x(), rect.bottom() + 30)
                                    : QPoint(rect.center().x(), rect.top() + (upper ? 10 : 25));
        QCOMPARE(list->DropTargetRow(pos, drag), target);
    }

    // A drop that no drag of this list started names row -1: the window moves nothing and hands
    // libobs no filter.
    void dropWithoutDragMovesNothing()
    {
        for (const char *name : {"A", "B", "C"}) {
            addFilter(source, "gain_filter", name);
        }
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        QVERIFY(!list->FilterAt(-1));
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        QSignalSpy rows(list, &TVCFiltersListView::RowChanged);
        QMimeData mime;
        mime.setData("filterItem", "-1");
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first(), (QList<QVariant>{-1, 1}));
        QVERIFY(!list->MovingFilter());
        QCOMPARE(filterNames(source), (QStringList{"A", "B", "C"}));
        QCOMPARE(rowNames(list), (QStringList{"A", "B", "C"}));
    }

    // A move by rows reaches libobs as single moves; libobs's reorder then moves the rows.
    void libobsReorderMovesRows()
    {
        for (const char *name : {"A", "B", "C", "D", "E"}) {
            addFilter(source, "gain_filter", name);
        }
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        list->SetCurrentRow(3);
        filters->OnFiltersRowChanged(3, 1);
        QCOMPARE(filterNames(source), (QStringList{"A", "D", "B", "C", "E"}));
        QCOMPARE(rowNames(list), filterNames(source));
        QCOMPARE(list->CurrentRow(), 1);
        QCOMPARE(QString::fromUtf8(obs_source_get_name(list->ItemViewAt(1)->GetFilter())), QStringLiteral("D"));

        filters->OnFiltersRowChanged(0, 9);
        QCOMPARE(filterNames(source), (QStringList{"D", "B", "C", "E", "A"}));
        QCOMPARE(rowNames(list), filterNames(source));

        OBSSourceAutoRelease e = obs_source_get_filter_by_name(source, "E");
        obs_source_filter_set_order(source, e, OBS_ORDER_MOVE_TOP);
        QCOMPARE(rowNames(list), filterNames(source));
        QCOMPARE(rowNames(list).first(), QStringLiteral("E"));
    }

    // The colour-lookup filter shows its strip above its properties; another filter hides it and
    // selecting it again shows the same strip. The window is photographed on it.
    void colourLookupView()
    {
        addFilter(source, "gain_filter", "Gain");
        addFilter(source, "clut_filter", "Look");
        // No catalogue service here: its download fails and the retry is declined.
        filters_test::ModalScript script;
        script.alertButton = QDialogButtonBox::Cancel;
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        QCOMPARE(list->CurrentRow(), 1);
        TVCColorFilterView *strip = filters->ColorFilterView("Look");
        QVERIFY(strip);
        QVERIFY(strip->isVisibleTo(filters));
        auto *container = filters->findChild<QWidget *>("widget_container");
        QCOMPARE(container->layout()->itemAt(0)->widget(), strip);
        QTRY_COMPARE(strip->ShownImages().size(), size_t(2));

        // Photographed in the program's theme.
        QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        QTRY_VERIFY(strip->ShownImages()[1]->HasPixmap());
        const QString shot =
            QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR", QDir::tempPath())).filePath("filters-window-colour-lookup.png");
        QVERIFY(filters->grab().save(shot));
        qInfo("screenshot: %s", qPrintable(shot));
        qApp->setStyleSheet(QString());

        list->SetCurrentRow(0);
        QVERIFY(!strip->isVisibleTo(filters));
        list->SetCurrentRow(1);
        QCOMPARE(filters->ColorFilterView("Look"), strip);
        QVERIFY(strip->isVisibleTo(filters));

        // Defaults clears the settings and brings the strip back to the original look.
        OBSSourceAutoRelease look = obs_source_get_filter_by_name(source, "Look");
        QTest::mouseClick(strip->ShownImages()[1], Qt::LeftButton);
        OBSDataAutoRelease chosen = obs_source_get_settings(look);
        QVERIFY(QString::fromUtf8(obs_data_get_string(chosen, "image_path")).endsWith("01_N1.png"));
        filters->ResetFilters();
        OBSDataAutoRelease reset = obs_source_get_settings(look);
        QVERIFY(QString::fromUtf8(obs_data_get_string(reset, "image_path")).endsWith("original.png"));
        QVERIFY(strip->ShownImages()[0]->IsClicked());
    }

    void renameInPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alert"); // the key of the box shown, if any
        QTest::newRow("blanks at the ends only") << "  First  " << "First" << "";
        QTest::newRow("inner runs become one") << "New   name" << "New name" << "";
        QTest::newRow("name in use") << "Second" << "First" << "NameExists.Text";
        QTest::newRow("blanks only") << "   " << "First" << "NoNameEntered.Text";
    }

    // The list validates an edited name: unchanged or refused names leave the filter as it was.
    void renameInPlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, alert);
        addFilter(source, "gain_filter", "First");
        addFilter(source, "gain_filter", "Second");
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        filters_test::ModalScript script;
        tvc::test::LogCapture log;
        list->OnFinishingEditName(typed, list->ItemViewAt(0));
        QCOMPARE(QString::fromUtf8(obs_source_get_name(list->FilterAt(0))), name);
        QCOMPARE(script.alerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QVERIFY(script.alerts.first().contains(TVCApp::LocaleText(alert.toUtf8().constData())));
        }
        QCOMPARE(list->ItemViewAt(0)->findChild<QLabel *>("nameLabel")->toolTip(), name);
        QCOMPARE(log.count("User renamed filter 'First' on source 'Camera' to '" + name + "'", "main/filters"),
                 name == "First" ? 0 : 1);
    }

    // Escape in the editor restores the row without a rename; Return commits once although a
    // focus-out follows.
    void editorKeys()
    {
        addFilter(source, "gain_filter", "First");
        TVCBasicFilters *filters = open();
        TVCFiltersListView *list = filters->FiltersList();
        TVCFiltersItemView *row = list->ItemViewAt(0);
        QSignalSpy finished(row, &TVCFiltersItemView::FinishingEditName);
        auto *editor = row->findChild<QLineEdit *>("nameLineEdit");
        row->BeginRename();
        QVERIFY(row->IsEditing());
        editor->setText("Changed");
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!row->IsEditing());
        QCOMPARE(finished.count(), 0);

        row->BeginRename();
        editor->setText("Changed");
        QTest::keyClick(editor, Qt::Key_Return);
        QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(editor, &focusOut);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(QString::fromUtf8(obs_source_get_name(list->FilterAt(0))), QStringLiteral("Changed"));
    }

    // The window carries the theme's own sheet, and a row, wider by itself than the list, takes
    // the list's width: its switch and menu button stay inside, nothing scrolls sideways.
    void themeSheetAndRowsInsideTheList()
    {
        QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        addFilter(source, "gain_filter", "First");
        TVCBasicFilters *filters = open();
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        TVCFiltersListView *list = filters->FiltersList();
        list->setFixedWidth(260);
        TVCFiltersItemView *row = list->ItemViewAt(0);
        QVERIFY(row);
        QTRY_COMPARE(row->width(), list->viewport()->width());
        auto *more = row->findChild<QWidget *>(QStringLiteral("advButton"));
        QVERIFY(more);
        more->show();
        row->layout()->activate();
        QVERIFY(more->geometry().right() < row->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(filters->styleSheet().contains(QStringLiteral("TVCBasicFilters #addFilterButton")));
    }

    // A row's switch draws the eye, open while the filter is on and crossed out while it is off,
    // over the dialogs' own check box, as the program styles the window.
    void rowSwitchIsTheEye()
    {
        addFilter(source, "gain_filter", "First");
        TVCBasicFilters *filters = openInTheStudio();
        QVERIFY(filters);
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        QTRY_VERIFY(filters->styleSheet().contains(QStringLiteral("TVCBasicFilters")));
        TVCFiltersItemView *row = filters->FiltersList()->ItemViewAt(0);
        QVERIFY(row);
        auto *eye = row->findChild<QCheckBox *>(QStringLiteral("visibleButton"));
        QVERIFY(eye);
        eye->show();
        OBSSourceAutoRelease filter = obs_source_get_filter_by_name(source, "First");
        for (const bool on : {true, false}) {
            obs_source_set_enabled(filter, on);
            QTRY_COMPARE(eye->isChecked(), on);
            const QString picture = QStringLiteral(":/images/source-rows/btn-visible-%1-normal.svg")
                                        .arg(QLatin1String(on ? "on" : "off"));
            const QString other = QStringLiteral(":/images/source-rows/btn-visible-%1-normal.svg")
                                      .arg(QLatin1String(on ? "off" : "on"));
            QTRY_VERIFY2(pictureDistance(eye, picture) < 4, qPrintable(picture));
            QVERIFY2(pictureDistance(eye, other) > 8, qPrintable(other));
        }
    }

    // With no filter, the list's title stays at the top and the text saying so takes the
    // list's place below it, as the program styles the window.
    void emptyListTitleAtTop()
    {
        TVCBasicFilters *filters = openInTheStudio();
        QVERIFY(filters);
        QVERIFY(tvc::test::waitForWindowExposed(filters));
        auto *title = filters->findChild<QWidget *>(QStringLiteral("titleWidget"));
        auto *empty = filters->findChild<QLabel *>(QStringLiteral("emptyDesLabel"));
        QVERIFY(title && empty);
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(title->y(), 0);
        QCOMPARE(title->height(), title->sizeHint().height());
        QVERIFY(empty->mapTo(filters, QPoint(0, 0)).y() >= title->mapTo(filters, QPoint(0, title->height())).y());
        QVERIFY(empty->height() > filters->height() / 2);
    }

    // The remove action asks first; OK removes the filter and its row follows libobs.
    void removeAsks()
    {
        addFilter(source, "gain_filter", "First");
        TVCBasicFilters *filters = open();
        filters_test::ModalScript script;
        script.alertButton = QDialogButtonBox::Cancel;
        filters->on_actionRemoveFilter_triggered();
        QCOMPARE(filterNames(source), QStringList{"First"});
        script.alertButton = QDialogButtonBox::Ok;
        filters->on_actionRemoveFilter_triggered();
        QCOMPARE(filterNames(source), QStringList());
        QCOMPARE(filters->FiltersList()->count(), 0);
        QCOMPARE(script.alerts.size(), 2);
        QVERIFY(script.alerts.first().contains("First"));
    }

    // Closing logs the filters when they changed while the window was open, and only then.
    void closingLogsChanges()
    {
        addFilter(source, "gain_filter", "Gain");
        tvc::test::LogCapture log;
        open();
        window.reset();
        QVERIFY(!log.contains("[TRACE-MSG] Filter setting is changed", "main/filters"));

        open();
        OBSSourceAutoRelease gain = obs_source_get_filter_by_name(source, "Gain");
        OBSDataAutoRelease louder = obs_data_create();
        obs_data_set_double(louder, "db", 6.0);
        obs_source_update(gain, louder);
        window.reset();
        QCOMPARE(log.count("[TRACE-MSG] Filter setting is changed for 'Camera'", "main/filters"), 1);
    }

    // The window on a colour source whose colour-lookup filter takes the N1 look, photographed
    // from the screen so that the native preview is in the picture.
    void screenshotOnColourSource()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "color", 0xff3070d0); // ABGR: an orange
        obs_data_set_int(settings, "width", 160);
        obs_data_set_int(settings, "height", 90);
        OBSSourceAutoRelease colour = obs_source_create("color_source_v3", "Orange", settings, nullptr);
        QVERIFY(colour);
        addFilter(colour, "clut_filter", "Look");
        filters_test::ModalScript script;
        script.alertButton = QDialogButtonBox::Cancel;
        QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        {
            TVCBasicFilters filters(nullptr, OBSSource(colour.Get()));
            filters.show();
            QVERIFY(tvc::test::waitForWindowExposed(&filters));
            TVCColorFilterView *strip = filters.ColorFilterView("Look");
            QVERIFY(strip);
            QTRY_COMPARE(strip->ShownImages().size(), size_t(2));
            QTRY_VERIFY(strip->ShownImages()[1]->HasPixmap());
            QTest::mouseClick(strip->ShownImages()[1], Qt::LeftButton);
            // Let the display draw a few frames of the filtered source.
            QTest::qWait(500);
            const QString shot = QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR", QDir::tempPath()))
                                     .filePath("filters-window-colour-source.png");
            QVERIFY(filters.screen()->grabWindow(filters.winId()).save(shot));
            qInfo("screenshot: %s", qPrintable(shot));
        }
        qApp->setStyleSheet(QString());
        obs_source_remove(colour);
    }

    // The source's rename retitles the window; its removal closes it.
    void followsTheSource()
    {
        TVCBasicFilters *filters = open();
        obs_source_set_name(source, "Renamed");
        QCOMPARE(filters->windowTitle(), QStringLiteral("Filters for 'Renamed'"));
        obs_source_remove(source);
        QTRY_VERIFY(!filters->isVisible());
    }

    // The main window opens one filters window at a time, for the current scene without a source.
    void mainWindowOpens()
    {
        auto *main = new TVCBasic;
        OBSSceneAutoRelease scene = obs_scene_create("Filters Scene");
        main->SetCurrentScene(obs_scene_get_source(scene));
        // The source list's Filters entry reaches it by name.
        main->OpenSourceFilters(OBSSource(source.Get()));
        QPointer<TVCBasicFilters> first = main->FiltersWindow();
        QVERIFY(first);
        QCOMPARE(first->GetSource().Get(), source.Get());
        QVERIFY(first->isVisible());

        main->CreateFiltersWindow(nullptr);
        QTRY_VERIFY(!first);
        QVERIFY(main->FiltersWindow());
        QCOMPARE(main->FiltersWindow()->GetSource().Get(), obs_scene_get_source(scene));
        main->FiltersWindow()->close();
        QTRY_VERIFY(!main->FiltersWindow());
        main->SetCurrentScene(nullptr);
        obs_source_remove(obs_scene_get_source(scene));
        delete main;
    }
};

TVC_TEST_MAIN_STUDIO(FiltersWindowTest)
#include "tst_filters_window.moc"
