// The add-source dialog and the source naming dialog over a main window and real libobs: the
// columns and places of the types, the name proposal, the lists of existing sources, the
// per-type placement of what is added, and the two camera kinds of the camera modules.
#include "ItemsTestStage.h"
#include "ModalAnswerer.h"
#include "ObsPluginModule.h"
#include "ObsTestSource.h"
#include "TestPaths.h"

#include "TVCAddSourceItem.h"
#include "TVCAddSourceView.h"
#include "TVCBasicSourceSelect.h"
#include "TestWindowWait.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <list>

namespace {

// An input of a fixed size, so that placement has something to scale.
void registerSizedSource(const char *id, uint32_t cx, uint32_t cy)
{
    // type_data keeps a pointer to an element for as long as the type is registered. A list never
    // moves its elements when it grows, while a vector would leave the earlier types with dangling
    // pointers.
    static std::list<std::pair<uint32_t, uint32_t>> sizes;
    sizes.emplace_back(cx, cy);
    obs_source_info info = {};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.type_data = &sizes.back();
    info.get_name = [](void *) { return "sized source"; };
    // What create returns reaches the other callbacks as data, so every source of this type reads
    // the one shared size pair.
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        return obs_source_get_type_data(source);
    };
    // Nothing to free: the pair belongs to the static list and serves later sources of the type as
    // well.
    info.destroy = [](void *) {};
    info.get_width = [](void *data) { return static_cast<std::pair<uint32_t, uint32_t> *>(data)->first; };
    info.get_height = [](void *data) { return static_cast<std::pair<uint32_t, uint32_t> *>(data)->second; };
    info.video_render = [](void *, gs_effect_t *) {};
    obs_register_source(&info);
}

// The ids in layout order, which is the order on screen. Spacers and other widgets fail the cast
// and are skipped; an unknown layout name gives an empty list, so the comparisons in the tests
// fail instead of crashing.
QStringList columnIds(TVCAddSourceView &view, const char *layoutName)
{
    QStringList ids;
    auto *layout = view.findChild<QVBoxLayout *>(layoutName);
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto *item = qobject_cast<TVCAddSourceItem *>(layout->itemAt(i)->widget()))
            ids << item->sourceId();
    }
    return ids;
}

QStringList listed(TVCBasicSourceSelect &dialog)
{
    QStringList names;
    for (int i = 0; i < dialog.existingList()->count(); ++i)
        names << dialog.existingList()->item(i)->text();
    return names;
}

} // namespace

// All tests share one stage and one libobs, so registered types and loaded modules stay for the
// tests that follow. Qt Test runs the slots in the order they are declared, and the camera modules
// are loaded by the last one for that reason.
class tst_add_source_dialogs : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

private slots:
    void initTestCase()
    {
        // Set before the stage starts, so that a PulseAudio client finds no server and the run
        // does not depend on the machine's sound setup.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        // The canvas size; the background template's bounds are compared with it later.
        QVERIFY(stage.start(1920, 1080));
        QVERIFY(tvc::test::loadStockModule("text-freetype2"));
        tvc::test::registerTestSource("talvo_region_source", obs_icon_type(3005));
        tvc::test::registerTestSource("talvo_monitor_capture", OBS_ICON_TYPE_DESKTOP_CAPTURE);
        tvc::test::registerTestSource("tvc_plugin_kind");
        // Sizes differ per type. Those of the visualizer, chat and timer are repeated in
        // placement_data, which hands them over directly instead of creating sources.
        registerSizedSource("talvo_audio_visualizer_source", 300, 100);
        registerSizedSource("talvo_mobile", 360, 640);
        registerSizedSource("talvo_timer_source", 200, 50);
        registerSizedSource("talvo_chat_source", 400, 600);
        registerSizedSource("talvo_background_template_source", 640, 360);
    }

    void cleanupTestCase() { stage.stop(); }

    void columnsAndCapturePlaces()
    {
        TVCAddSourceView view(stage.main);
        const QStringList base = columnIds(view, "verticalLayout_baseSource");
        const QStringList own = columnIds(view, "verticalLayout_talvoSource");
        // The catalogue lists them after the game capture; the dialog puts them sixth and seventh.
        QVERIFY2(base.size() >= 8, qPrintable(base.join(',')));
        // The size check above keeps both at() calls in range; QList::at() must not be given an
        // index past the end.
        QCOMPARE(base.at(5), QString("talvo_monitor_capture"));
        QCOMPARE(base.at(6), QString("talvo_region_source"));
        QVERIFY(base.contains("tvc_plugin_kind"));
        QVERIFY(base.contains("group"));
        // An exact comparison, order included. The types were registered in another order, so the
        // column's order is the dialog's own. It also holds only while the camera modules are not
        // loaded, since dshow_input would join this column.
        QCOMPARE(own, (QStringList{"talvo_mobile", "talvo_chat_source", "talvo_audio_visualizer_source",
                                   "talvo_background_template_source", "talvo_timer_source"}));
        // The loop checks nothing if the entry is missing; the contains() check above rules that
        // out.
        for (auto *item : view.findChildren<TVCAddSourceItem *>()) {
            if (item->sourceId() == "tvc_plugin_kind")
                QCOMPARE(item->iconKey(), QString("plugin"));
        }
        // Shown, every entry's name is whole.
        view.show();
        // Widths are compared only once the window is exposed, because the layouts have not
        // settled before that.
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        for (auto *text : view.findChildren<QLabel *>("label_text"))
            QVERIFY2(text->width() >= text->sizeHint().width(),
                     qPrintable(QString("%1: %2 < %3").arg(text->text()).arg(text->width()).arg(text->sizeHint().width())));
        // ... and inside its column, which does not scroll sideways.
        for (auto *item : view.findChildren<TVCAddSourceItem *>()) {
            // The item's parent is the scrolled content and the parent of that is the viewport.
            // mapTo() needs such an ancestor.
            QWidget *viewport = item->parentWidget()->parentWidget();
            const int right = item->mapTo(viewport, QPoint(item->width(), 0)).x();
            const int shown = viewport->width();
            // Two ways to fail: the item reaches past the viewport's right edge, or it fits only
            // because it was squeezed below its size hint.
            QVERIFY2(right <= shown && item->width() >= item->sizeHint().width(),
                     qPrintable(QString("%1: ends at %2 of %3").arg(item->sourceId()).arg(right).arg(shown)));
        }
    }

    void okOnlyWithAChoice()
    {
        TVCAddSourceView view(stage.main);
        auto *ok = view.findChild<QPushButton *>("buttonOK");
        auto *title = view.findChild<QLabel *>("label_descTitle");
        QVERIFY(!ok->isEnabled());
        QVERIFY(view.GetSelectSourceId().isEmpty());
        QCOMPARE(title->text(), TVCAddSourceView::tr("sourceMenu.default.item.title"));
        // Clicks the entry as a user would. If it were missing, nothing would be chosen and the
        // check of the OK button below would fail.
        for (auto *item : view.findChildren<TVCAddSourceItem *>()) {
            if (item->sourceId() == "talvo_monitor_capture")
                item->click();
        }
        QVERIFY(ok->isEnabled());
        QCOMPARE(view.GetSelectSourceId(), QString("talvo_monitor_capture"));
        // Expected texts come from libobs and tr() instead of literals, so the test does not
        // depend on the language.
        QCOMPARE(title->text(), QString::fromUtf8(obs_source_get_display_name("talvo_monitor_capture")));
        QCOMPARE(view.findChild<QLabel *>("label_descContent")->text(),
                 TVCAddSourceView::tr("sourceMenu.monitorFull.item.desc"));
    }

    void nameProposalAndDuplicate()
    {
        stage.newScene("Naming");
        const QString base = QString::fromUtf8(obs_source_get_display_name("color_source_v3"));
        // Takes the plain name and the one with 2, so the next free proposal is the one with 3.
        stage.addColour(base.toUtf8().constData());
        stage.addColour((base + " 2").toUtf8().constData());
        {
            TVCBasicSourceSelect dialog(stage.main, "color_source_v3");
            QCOMPARE(dialog.nameEdit()->text(), base + " 3");
            QCOMPARE(listed(dialog), (QStringList{base, base + " 2"}));
        }
        // With these two flags the source is added as a hidden copy. A second reference to the
        // same source would keep the old name, so finding the item under the name with 3 proves
        // that a new source was made.
        TVCBasicSourceSelect::AddExistingSource(stage.main, base, false, true);
        obs_sceneitem_t *copy = obs_scene_find_source(stage.scene, (base + " 3").toUtf8().constData());
        QVERIFY(copy);
        QVERIFY(!obs_sceneitem_visible(copy));
    }

    void existingScenesAndGroups()
    {
        OBSScene main = stage.newScene("Main");
        OBSSceneAutoRelease first = obs_scene_create("Second");
        OBSSceneAutoRelease other = obs_scene_create("Third");
        stage.addTile(first);
        stage.addTile(other);
        // One group in the current scene and one in another: only the latter may be offered, just
        // as the current scene itself is missing from the scene list.
        obs_scene_add_group(main, "Inside");
        obs_scene_add_group(other, "Elsewhere");

        TVCBasicSourceSelect scenes(stage.main, "scene");
        QCOMPARE(listed(scenes), (QStringList{"Second", "Third"}));
        // A scene can only be picked here, not created, so the dialog opens with the existing list
        // chosen and the name field locked.
        QVERIFY(!scenes.createNewButton()->isEnabled());
        QVERIFY(!scenes.nameEdit()->isEnabled());
        QVERIFY(scenes.selectExistingButton()->isChecked());

        TVCBasicSourceSelect groups(stage.main, "group");
        QCOMPARE(listed(groups), QStringList{"Elsewhere"});
    }

    void refusalsKeepTheDialogOpen()
    {
        stage.newScene("Refusals");
        stage.addColour("Taken");
        tvc::test::ModalAnswerer answerer;
        TVCBasicSourceSelect dialog(stage.main, "color_source_v3");
        // Blanks alone count as an empty name.
        dialog.nameEdit()->setText("   ");
        dialog.on_buttonBox_accepted();
        // Waits with the event loop running, because the message may be shown and answered only
        // after the slot has returned.
        QTRY_VERIFY(!answerer.texts.isEmpty());
        // The dialog is never executed, so its result stays 0 until it is accepted; 0 here means
        // that the refusal did not accept it.
        QCOMPARE(dialog.result(), 0);
        dialog.nameEdit()->setText("Taken");
        dialog.on_buttonBox_accepted();
        QTRY_COMPARE(answerer.texts.size(), 2);
        QCOMPARE(dialog.result(), 0);
        // Picking an existing source without choosing one does nothing.
        dialog.selectExistingButton()->setChecked(true);
        dialog.existingList()->setCurrentRow(-1);
        dialog.on_buttonBox_accepted();
        QCOMPARE(dialog.result(), 0);

        // Back to creating, as the step before left the dialog on the existing list.
        dialog.createNewButton()->setChecked(true);
        // Outer blanks are cut and inner runs become one blank, so the source is looked up as
        // "Fresh one".
        dialog.nameEdit()->setText("  Fresh   one ");
        dialog.on_buttonBox_accepted();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(obs_scene_find_source(stage.scene, "Fresh one"));
        QCOMPARE(QString(obs_source_get_name(dialog.newSource())), QString("Fresh one"));
    }

    // The visualizer row in full: the canvas is twice the preview, so 210 becomes 420 and the
    // scale is 420 / 300 = 1.4. The scaled size is 420 x 140, and centring its top left corner
    // gives (1920 - 420) / 2 = 750 and (1080 - 140) / 2 = 470.
    void placement_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transformed");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QPointF>("scale");
        QTest::addColumn<int>("alignment");
        // 210 preview pixels of a 960-pixel preview are 420 canvas units on a 1920 canvas.
        QTest::newRow("visualizer") << "talvo_audio_visualizer_source" << QSize(300, 100) << true
                                    << QPointF(750, 470) << QPointF(1.4, 1.4) << int(OBS_ALIGN_TOP | OBS_ALIGN_LEFT);
        // Unscaled and centred by its corner: (1920 - 400) / 2 = 760 and (1080 - 600) / 2 = 240.
        QTest::newRow("chat, its own size") << "talvo_chat_source" << QSize(400, 600) << true << QPointF(760, 240)
                                            << QPointF(1, 1) << int(OBS_ALIGN_TOP | OBS_ALIGN_LEFT);
        // Aligned by its centre, so the position is the middle of the canvas and does not depend
        // on the source's size.
        QTest::newRow("timer, centred") << "talvo_timer_source" << QSize(200, 50) << true << QPointF(960, 540)
                                        << QPointF(1, 1) << int(OBS_ALIGN_CENTER);
        // setTransform stays false and the remaining fields must still hold neutral values.
        QTest::newRow("other types: libobs defaults") << "color_source_v3" << QSize(64, 64) << false << QPointF(0, 0)
                                                      << QPointF(1, 1) << int(OBS_ALIGN_TOP | OBS_ALIGN_LEFT);
    }

    void placement()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        QFETCH(bool, transformed);
        QFETCH(QPointF, pos);
        QFETCH(QPointF, scale);
        QFETCH(int, alignment);
        TVCBasicSourceSelect::AddSourceData data;
        // Only fills data; no scene or source is involved, so each row starts from a fresh struct.
        TVCBasicSourceSelect::ApplyPlacement(data, id.toUtf8().constData(), size, QSize(1920, 1080), QSize(960, 540));
        QCOMPARE(data.setTransform, transformed);
        // The fields are floats and 1.4 has no exact binary form, so it differs slightly from the
        // expected double. An absolute tolerance also works for the expected zeros.
        const auto near = [](float value, qreal expected) { return std::abs(value - expected) < 1e-4; };
        QVERIFY(near(data.pos.x, pos.x()) && near(data.pos.y, pos.y()));
        QVERIFY2(near(data.scale.x, scale.x()) && near(data.scale.y, scale.y()),
                 qPrintable(QString("%1 %2").arg(data.scale.x).arg(data.scale.y)));
        QCOMPARE(int(data.alignment), alignment);
    }

    void phoneAndBackgroundPlacement()
    {
        stage.newScene("Phone");
        OBSSourceAutoRelease phone = obs_source_create("talvo_mobile", "Phone", nullptr, nullptr);
        TVCBasicSourceSelect::AddSourceData data;
        data.source = phone;
        // The preview size is left invalid, as the phone's placement must come from the canvas
        // alone.
        TVCBasicSourceSelect::ApplyPlacement(data, "talvo_mobile", QSize(360, 640), QSize(1920, 1080), QSize());
        obs_sceneitem_t *item = TVCBasicSourceSelect::AddToScene(stage.scene, data);
        QVERIFY(item);
        vec2 scale;
        vec2 pos;
        obs_sceneitem_get_scale(item, &scale);
        obs_sceneitem_get_pos(item, &pos);
        // The phone is fitted to the canvas height: 1080 / 640 = 1.6875, which makes it 607.5
        // wide. The value is exact as a float, so it can be compared directly.
        QCOMPARE(scale.x, 1.6875f);
        QCOMPARE(scale.y, 1.6875f);
        QCOMPARE(QPointF(pos.x, pos.y), QPointF(960, 540));
        QCOMPARE(obs_sceneitem_get_alignment(item), uint32_t(OBS_ALIGN_CENTER));

        // The background template fills the canvas whatever its own size.
        OBSSourceAutoRelease background = obs_source_create("talvo_background_template_source", "Backdrop", nullptr, nullptr);
        // ApplyPlacement is not called for this one: AddToScene has to recognise the type from the
        // source and set the bounds itself.
        TVCBasicSourceSelect::AddSourceData fill;
        fill.source = background;
        obs_sceneitem_t *filled = TVCBasicSourceSelect::AddToScene(stage.scene, fill);
        QVERIFY(filled);
        vec2 bounds;
        obs_sceneitem_get_bounds(filled, &bounds);
        QCOMPARE(QPointF(bounds.x, bounds.y), QPointF(1920, 1080));
        // This bounds type keeps the aspect ratio. The 640 x 360 source has that of the canvas, so
        // it grows by 3 and covers it completely.
        QCOMPARE(obs_sceneitem_get_bounds_type(filled), OBS_BOUNDS_SCALE_INNER);
        QCOMPARE(obs_sceneitem_get_bounds_alignment(filled), uint32_t(OBS_ALIGN_CENTER));
    }

    // With both camera modules loaded, the plain capture (first column) and the camera with
    // beauty and a virtual background (the studio's own column) have names of their own.
    void cameraKindsNamedApart()
    {
        // Loaded here and not in initTestCase, because the new types would change the exact column
        // list that columnsAndCapturePlaces expects.
        for (const char *module : {"dshow-input", "win-dshow"})
            QVERIFY2(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR),
                                                 tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), module),
                     module);
        TVCAddSourceView view(stage.main);
        QVERIFY(columnIds(view, "verticalLayout_baseSource").contains("dshow_input_obs"));
        QVERIFY(columnIds(view, "verticalLayout_talvoSource").contains("dshow_input"));
        QMap<QString, QString> names;
        for (auto *item : view.findChildren<TVCAddSourceItem *>())
            names.insert(item->sourceId(), item->displayName());
        // value() gives an empty string for an id that is not in the map, so a missing entry fails
        // here too. The literals are the English names.
        QCOMPARE(names.value("dshow_input_obs"), QStringLiteral("Video Capture Device"));
        QCOMPARE(names.value("dshow_input"), QStringLiteral("Camera with Effects"));
    }
};

TVC_TEST_MAIN_STUDIO(tst_add_source_dialogs)
#include "tst_add_source_dialogs.moc"
