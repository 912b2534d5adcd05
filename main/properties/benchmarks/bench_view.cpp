// One refresh of the properties view over 200 mixed stock properties, against building the same
// widgets straight into a form layout; the ratio comes in the same run. Offscreen by default.

#include "RatioReporter.h"
#include "TestEnvironment.h"
#include "TVCPropertiesView.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <string>

namespace {

// Measures what a refresh of the properties view costs beyond plain Qt widgets. Both benchmarks
// draw on the same property list and the same settings, and both call settle() inside the timed
// loop, so deleting the previous widgets counts on either side. One goes through
// TVCPropertiesView, the other walks the list with a bare switch into a QFormLayout. main()
// prepares the platform and the application first, then passes the two benchmark names as a pair
// to the ratio runner.
constexpr int kProperties = 200;

// Eight kinds in turn: bool, int, int slider, float, text, list, path, button.
obs_properties_t *mixedProperties()
{
    obs_properties_t *props = obs_properties_create();
    for (int i = 0; i < kProperties; i++) {
        const std::string name = "p" + std::to_string(i);
        const char *n = name.c_str();
        // With 200 properties and eight cases there are exactly 25 of each kind; p0 is a bool, p5
        // a list, p7 a button and p8 a bool again.
        switch (i % 8) {
        case 0: obs_properties_add_bool(props, n, n); break;
        case 1: obs_properties_add_int(props, n, n, 0, 100, 1); break;
        case 2: obs_properties_add_int_slider(props, n, n, 0, 100, 1); break;
        case 3: obs_properties_add_float(props, n, n, 0, 1, 0.01); break;
        case 4: obs_properties_add_text(props, n, n, OBS_TEXT_DEFAULT); break;
        case 5: {
            obs_property_t *list = obs_properties_add_list(props, n, n, OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
            // The items hold 0 to 3, so the value 1 that mixedSettings() stores is one of them.
            for (int k = 0; k < 4; k++)
                obs_property_list_add_int(list, ("item " + std::to_string(k)).c_str(), k);
            break;
        }
        case 6: obs_properties_add_path(props, n, n, OBS_PATH_FILE, "", nullptr); break;
        default: obs_properties_add_button(props, n, n, nullptr); break;
        }
    }
    return props;
}

// The values the view finds, so that no list writes its first item during a refresh.
OBSDataAutoRelease mixedSettings()
{
    OBSDataAutoRelease settings = obs_data_create();
    // The remainder 5 has to stay in step with the list case of mixedProperties(): p5, p13 and so
    // on up to p197 get a value, the other kinds keep their defaults.
    for (int i = 0; i < kProperties; i++)
        if (i % 8 == 5)
            obs_data_set_int(settings, ("p" + std::to_string(i)).c_str(), 1);
    return settings;
}

// What the event loop does between two refreshes of the program: posted events run, and the old
// content is deleted.
void settle()
{
    QCoreApplication::processEvents();
    // processEvents() leaves deleteLater() requests pending when no event loop encloses it, so
    // they are sent explicitly; without this the old widgets would pile up from pass to pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ViewRefresh(benchmark::State &state)
{
    OBSDataAutoRelease settings = mixedSettings();
    // The view is built before the timed loop, so its construction is not part of the result. The
    // callback builds a new list whenever it is called.
    TVCPropertiesView view(OBSData(settings.Get()), "bench", [](void *) { return mixedProperties(); });
    for (auto _ : state) {
        view.RefreshProperties();
        settle();
    }
}
BENCHMARK(BM_ViewRefresh)->Unit(benchmark::kMillisecond);

// The same widgets, made straight from the list into a form, without records or rules.
void BM_BareForm(benchmark::State &state)
{
    OBSDataAutoRelease settings = mixedSettings();
    obs_properties_t *props = mixedProperties();
    QWidget *content = nullptr;
    for (auto _ : state) {
        // Settling comes first here because the content of the previous pass is deleted directly
        // on the next line; on the first pass that pointer is null and the delete does nothing.
        settle();
        delete content;
        content = new QWidget;
        auto *form = new QFormLayout(content);
        for (obs_property_t *p = obs_properties_first(props); p; obs_property_next(&p)) {
            const char *name = obs_property_name(p);
            auto label = [p]() { return new QLabel(QString::fromUtf8(obs_property_description(p))); };
            switch (obs_property_get_type(p)) {
            case OBS_PROPERTY_BOOL: form->addRow(new QCheckBox(QString::fromUtf8(name))); break;
            case OBS_PROPERTY_INT: {
                auto *row = new QHBoxLayout;
                // Plain and slider integers share one property type, so the number type decides
                // whether a slider goes in front of the spin box.
                if (obs_property_int_type(p) == OBS_NUMBER_SLIDER)
                    row->addWidget(new QSlider(Qt::Horizontal));
                auto *spin = new QSpinBox;
                spin->setRange(obs_property_int_min(p), obs_property_int_max(p));
                spin->setValue(int(obs_data_get_int(settings, name)));
                row->addWidget(spin);
                form->addRow(label(), row);
                break;
            }
            case OBS_PROPERTY_FLOAT: form->addRow(label(), new QDoubleSpinBox); break;
            case OBS_PROPERTY_TEXT: form->addRow(label(), new QLineEdit); break;
            case OBS_PROPERTY_LIST: {
                auto *combo = new QComboBox;
                for (size_t k = 0; k < obs_property_list_item_count(p); k++)
                    combo->addItem(QString::fromUtf8(obs_property_list_item_name(p, k)),
                                   QVariant::fromValue<long long>(obs_property_list_item_int(p, k)));
                form->addRow(label(), combo);
                break;
            }
            case OBS_PROPERTY_PATH: {
                auto *row = new QHBoxLayout;
                row->addWidget(new QLineEdit);
                row->addWidget(new QPushButton(QStringLiteral("Browse")));
                form->addRow(label(), row);
                break;
            }
            default: form->addRow(new QPushButton(QString::fromUtf8(obs_property_description(p)))); break;
            }
        }
    }
    delete content;
    // One list serves all passes and belongs to this function, unlike the lists handed out by the
    // callback in BM_ViewRefresh.
    obs_properties_destroy(props);
}
BENCHMARK(BM_BareForm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tvc::test::TestEnvironment environment;
    // QApplication sees only the program name, which leaves the benchmark options untouched for
    // RunWithRatios. It keeps a reference to the count, so the variable must live as long as the
    // application.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    return RunWithRatios(argc, argv, {{"BM_ViewRefresh", "BM_BareForm"}});
}
