#include "TVCTestModule.h"

#include "Registry.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasic.h"
#include "TVCDialogSavePCM.h"
#include "TVCErrorBox.h"
#include "TVCMessageBox.h"
#include "TVCThemeManager.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "global-config.h"
#include "init-exception-code.h"
#include "log-setup.h"
#include "obs-test-ext.h"
#include "tracelog-flush.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <obs.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

const char *kMenuModule = "main/main-menu";
const char *kTestModeModule = "main/test-mode";
const char *kDialogModule = "TVCTestModule";

// The main window's Help menu opens the dialog through this.
[[maybe_unused]] const bool g_openerRegistered = [] {
    TVCBasic::setTestModuleOpener([](TVCBasic *main) {
        TVCTestModule dialog(main, TVCDpiHelper());
        dialog.exec();
    });
    return true;
}();

struct TestRow {
    int code;
    const char *text;
};

const std::vector<TestRow> kInitRows = {
    {0, "Initiation crashed, graphics driver error"},
    {1, "Failed to initialize, update graphics driver"},
    {2, "Failed to initialize, contact us"},
    {3, "Unsupported DirectX version"},
    {4, "Other common alert"},
    {5, "Initiation EnvCheck timeout"},
    {6, "Failed to create device"},
};

const std::vector<TestRow> kRuntimeRows = {
    {0, "Insufficient video memory"},
    {1, "Graphics not support DX11"},
    {2, "Device rebuild failed"},
    {3, "Camera process crash"},
    {4, "Camera process disappear"},
    {5, "Camera process hearbeat timeout"},
    {6, "UI block for 40s"},
    {8, "Enable alert for reference count"},
    {9, "Disable alert for reference count"},
    {10, "Main engine rebuild failed"},
    {7, "Save audio into PCM"},
    {11, "Popup Talvo alert messagebox every 3s"},
    {12, "OBS video capture Stops push frame for 3s"},
};

const std::vector<TestRow> kCrashRows = {
    {0, "Vst plugin crash"},
    {1, "System out of memory"},
    {2, "Other type crash"},
    {3, "Main process disappear abort"},
    {4, "Main process disappear exit"},
    {5, "Main process disappear exitprocess"},
};

const std::vector<TestRow> &rowsOf(TVCTestModule::ExceptionGroup group)
{
    switch (group) {
    case TVCTestModule::ExceptionGroup::Init: return kInitRows;
    case TVCTestModule::ExceptionGroup::Runtime: return kRuntimeRows;
    case TVCTestModule::ExceptionGroup::Crash: break;
    }
    return kCrashRows;
}

QString translated(const char *key)
{
    TVCApplication *app = TVCApplication::Get();
    return QString::fromUtf8(app ? app->GetString(key) : key);
}

// The dialog's parent chain leads to the main window that opened it.
TVCBasic *mainWindowOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *basic = qobject_cast<TVCBasic *>(w))
            return basic;
    return TVCBasic::Get();
}

// A test switch is written only into a product key that exists: the key is never created here.
void writeTestSwitch(const char *name, const QVariant &value, const char *success, const char *failure)
{
    const QString key = tvc_product_registry_key();
    if (tvc::platform::registryKeyExists(key)) {
        const bool ok = tvc::platform::setRegistryValue(key, QString::fromUtf8(name), value);
        TVC_INFO(kTestModeModule, "%s", ok ? success : failure);
    }
    // Windows reloads its cursors after these writes; nothing on this platform caches them.
}

obs_video_info engineTestVideoInfo()
{
    return obs_engine_check_video_info();
}

int initExceptionCodeOfVideoResult(int result)
{
    switch (result) {
    case OBS_VIDEO_VERSION_TOO_LOW: return init_exception_engine_dx;
    case OBS_VIDEO_MODULE_NOT_FOUND:
        TVC_ERROR(kDialogModule, "Failed to initialize video:  Graphics module not found");
        return init_exception_general;
    case OBS_VIDEO_INVALID_PARAM: return init_exception_engine_param;
    case OBS_VIDEO_NOT_SUPPORTED: return init_exception_engine;
    default: return init_exception_general;
    }
}

} // namespace

struct TVCTestModule::Form {
    QComboBox *initExceptionComboBox = nullptr;
    QComboBox *runtimeExceptionComboBox = nullptr;
    QComboBox *crashExceptionComboBox = nullptr;
    QPushButton *runtimeExceptionBtn = nullptr;
    QLineEdit *lineEditLookupString = nullptr;
    // The masking rows, named as their objects.
    QLineEdit *lineEdit = nullptr;
    QLineEdit *lineEdit_2 = nullptr;
    QLineEdit *lineEdit_3 = nullptr;
    QLineEdit *lineEdit_4 = nullptr;
    QLineEdit *lineEdit_5 = nullptr;
    QLineEdit *lineEdit_6 = nullptr;
    QLineEdit *lineEdit_7 = nullptr;
    QLineEdit *lineEdit_8 = nullptr;
    QLineEdit *lineEdit_9 = nullptr;
    QLineEdit *lineEdit_10 = nullptr;
    QLineEdit *lineEdit_11 = nullptr;
    QLineEdit *lineEdit_12 = nullptr;
    QLineEdit *lineEdit_13 = nullptr;
    QPushButton *pushButton = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QPushButton *pushButton_3 = nullptr;
    QPushButton *pushButton_4 = nullptr;
    QPushButton *pushButton_5 = nullptr;
    QPushButton *pushButton_6 = nullptr;
    QPushButton *pushButton_7 = nullptr;
    QPushButton *pushButton_8 = nullptr;
    QPushButton *pushButton_9 = nullptr;
    QPushButton *pushButton_10 = nullptr;
    QPushButton *pushButton_11 = nullptr;
    QPushButton *pushButton_12 = nullptr;
    QPushButton *pushButton_13 = nullptr;
};

TVCTestModule::TVCTestModule(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form)
{
    // Sheets of the frontend library; setCss skips indexes this build has no sheet for.
    dpiHelper.setCss(this, QList<TVCThemeManager::CssIndex>{static_cast<TVCThemeManager::CssIndex>(2),
                                                           static_cast<TVCThemeManager::CssIndex>(38)});
    dpiHelper.setInitSize(this, QSize(480, 400));
    buildForm();
    QMetaObject::connectSlotsByName(this);
    ui->initExceptionComboBox->addItems(exceptionTexts(ExceptionGroup::Init));
    ui->runtimeExceptionComboBox->addItems(exceptionTexts(ExceptionGroup::Runtime));
    ui->crashExceptionComboBox->addItems(exceptionTexts(ExceptionGroup::Crash));
}

TVCTestModule::~TVCTestModule()
{
    if (m_alertTimer)
        m_alertTimer->stop();
    delete ui;
}

void TVCTestModule::buildForm()
{
    setWindowTitle(QStringLiteral("Auto Test Module"));
    auto *outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(content());
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto *inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *grid = new QGridLayout(inner);
    scroll->setWidget(inner);

    auto label = [inner](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), inner);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    auto goButton = [](QWidget *owner, const QString &name) {
        auto *b = new QPushButton(QStringLiteral("Go"), owner);
        b->setObjectName(name);
        return b;
    };
    auto combo = [inner](const char *name) {
        auto *c = new QComboBox(inner);
        c->setObjectName(QString::fromUtf8(name));
        return c;
    };

    grid->addWidget(label("label_15", "Init exception"), 0, 0);
    ui->initExceptionComboBox = combo("initExceptionComboBox");
    grid->addWidget(ui->initExceptionComboBox, 1, 0);
    grid->addWidget(goButton(inner, QStringLiteral("initExceptionBtn")), 1, 1);

    grid->addWidget(label("label_17", "Runtime exception"), 2, 0);
    ui->runtimeExceptionComboBox = combo("runtimeExceptionComboBox");
    grid->addWidget(ui->runtimeExceptionComboBox, 3, 0);
    ui->runtimeExceptionBtn = goButton(inner, QStringLiteral("runtimeExceptionBtn"));
    grid->addWidget(ui->runtimeExceptionBtn, 3, 1);

    grid->addWidget(label("label_16", "Crash exception"), 4, 0);
    ui->crashExceptionComboBox = combo("crashExceptionComboBox");
    grid->addWidget(ui->crashExceptionComboBox, 5, 0);
    grid->addWidget(goButton(inner, QStringLiteral("crashExceptionBtn")), 5, 1);

    grid->addWidget(label("label", "Lookup String"), 6, 0);
    ui->lineEditLookupString = new QLineEdit(inner);
    ui->lineEditLookupString->setObjectName(QStringLiteral("lineEditLookupString"));
    grid->addWidget(ui->lineEditLookupString, 7, 0);
    grid->addWidget(goButton(inner, QStringLiteral("pushButtonLookupString")), 7, 1);

    auto *spacer = new QWidget(inner);
    spacer->setObjectName(QStringLiteral("widget"));
    grid->addWidget(spacer, 8, 0);

    auto *group = new QGroupBox(QStringLiteral("masking interface test"), inner);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *groupGrid = new QGridLayout(group);
    grid->addWidget(group, 9, 0, 1, 2);

    // Each masking row's line edit and button with their object names and the placeholder.
    struct MaskingWidgets {
        QLineEdit *Form::*edit;
        const char *editName;
        QPushButton *Form::*button;
        const char *buttonName;
        const char *function;
    };
    static const MaskingWidgets kMaskingWidgets[] = {
        {&Form::lineEdit, "lineEdit", &Form::pushButton, "pushButton", "tvc_masking_person_info"},
        {&Form::lineEdit_2, "lineEdit_2", &Form::pushButton_2, "pushButton_2", "tvc_masking_user_id_info"},
        {&Form::lineEdit_3, "lineEdit_3", &Form::pushButton_3, "pushButton_3", "tvc_masking_email_info"},
        {&Form::lineEdit_4, "lineEdit_4", &Form::pushButton_4, "pushButton_4", "tvc_masking_address_info"},
        {&Form::lineEdit_5, "lineEdit_5", &Form::pushButton_5, "pushButton_5", "tvc_masking_ip_info"},
        {&Form::lineEdit_6, "lineEdit_6", &Form::pushButton_6, "pushButton_6", "tvc_masking_name_info"},
        {&Form::lineEdit_7, "lineEdit_7", &Form::pushButton_7, "pushButton_7", "tvc_masking_bank_card_info"},
        {&Form::lineEdit_8, "lineEdit_8", &Form::pushButton_8, "pushButton_8", "tvc_masking_Region_info"},
        {&Form::lineEdit_9, "lineEdit_9", &Form::pushButton_9, "pushButton_9", "tvc_masking_passport_info"},
        {&Form::lineEdit_10, "lineEdit_10", &Form::pushButton_10, "pushButton_10", "tvc_masking_datetime_info"},
        {&Form::lineEdit_11, "lineEdit_11", &Form::pushButton_11, "pushButton_11", "tvc_masking_identify_info"},
        {&Form::lineEdit_12, "lineEdit_12", &Form::pushButton_12, "pushButton_12", "tvc_masking_int_info"},
        {&Form::lineEdit_13, "lineEdit_13", &Form::pushButton_13, "pushButton_13", "tvc_masking_double_info"},
    };

    int row = 0;
    for (const MaskingWidgets &w : kMaskingWidgets) {
        // The last row stands below the group box.
        const bool inGroup = row < 12;
        QWidget *owner = inGroup ? static_cast<QWidget *>(group) : inner;
        auto *edit = new QLineEdit(owner);
        edit->setObjectName(QString::fromUtf8(w.editName));
        edit->setPlaceholderText(QString::fromUtf8(w.function));
        QPushButton *button = goButton(owner, QString::fromUtf8(w.buttonName));
        ui->*w.edit = edit;
        ui->*w.button = button;
        if (inGroup) {
            groupGrid->addWidget(edit, row, 0);
            groupGrid->addWidget(button, row, 1);
        } else {
            grid->addWidget(edit, 10, 0);
            grid->addWidget(button, 10, 1);
        }
        ++row;
    }
}

QStringList TVCTestModule::exceptionTexts(ExceptionGroup group)
{
    QStringList texts;
    for (const TestRow &row : rowsOf(group))
        texts.append(QString::fromUtf8(row.text));
    return texts;
}

int TVCTestModule::resolveCode(ExceptionGroup group, const QString &text)
{
    for (const TestRow &row : rowsOf(group))
        if (text == QLatin1String(row.text))
            return row.code;
    return -1;
}

void TVCTestModule::on_initExceptionBtn_clicked()
{
    switch (resolveCode(ExceptionGroup::Init, ui->initExceptionComboBox->currentText())) {
    case 0: initEngineCrash(); break;
    case 1: initEngineFailed(); break;
    case 2: initEngineInvalidParam(); break;
    case 3: invalidDxVersion(); break;
    case 4: talvoInitFailed(); break;
    case 5: initEngineCheckTimeout(); break;
    case 6: initFailedToCreateDevice(); break;
    default: TVCMessageBox::information(nullptr, translated("Alert"), translated("Commond error")); break;
    }
}

void TVCTestModule::on_runtimeExceptionBtn_clicked()
{
    switch (resolveCode(ExceptionGroup::Runtime, ui->runtimeExceptionComboBox->currentText())) {
    case 0: textureOutofmemory(); break;
    case 1: showNotSupportDX11Notice(); break;
    case 2: deviceRebuildFailed(); break;
    case 3: cameraProcessCrash(CamTestModeCrash); break;
    case 4: cameraProcessCrash(CamTestModeDisappear); break;
    case 5: cameraProcessCrash(CamTestModeHeartbeatTimeout); break;
    case 6:
        // Long enough for the UI-block watchdog to write its freeze dumps.
        QThread::msleep(40000);
        break;
    case 7: saveAudioIntoPCM(); break;
    case 8: enable_popup_messagebox(true); break;
    case 9: enable_popup_messagebox(false); break;
    case 10: mainEngineRebuildFailed(); break;
    case 11: popupTalvoAlertMessagebox(); break;
    case 12: obsCameraStopPushFrame(); break;
    default: TVCMessageBox::information(nullptr, translated("Alert"), translated("Commond error")); break;
    }
}

void TVCTestModule::on_crashExceptionBtn_clicked()
{
    tvc_add_global_field("testModuleCrash", "1", TVC_SET_TAG_GENERAL);
    switch (resolveCode(ExceptionGroup::Crash, ui->crashExceptionComboBox->currentText())) {
    case 0: vstPluginCrash(); break;
    case 1: systemOutOfMemeryCrash(); break;
    case 2: othersTypeCrash(); break;
    case 3:
        TVC_UI_STEP(kMenuModule, "Main process disappear abort Test", "Click");
        std::abort();
    case 4:
        TVC_UI_STEP(kMenuModule, "Main process disappear exit Test", "Click");
        std::exit(0);
    case 5:
        TVC_UI_STEP(kMenuModule, "Main process disappear exitprocess Test", "Click");
        // Ends at once, without exit handlers, as an external kill would; the step above is kept.
        tvc_log_flush();
        _exit(0);
    default: TVCMessageBox::information(nullptr, translated("Alert"), translated("Commond error")); break;
    }
}

void TVCTestModule::on_runtimeExceptionComboBox_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    ui->runtimeExceptionBtn->setText(QStringLiteral("Go"));
    if (m_alertTimer)
        m_alertTimer->stop();
}

void TVCTestModule::showText(const QString &text)
{
    TVCAlertView::warning(this, translated("Alert.Title"), text, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCTestModule::on_pushButtonLookupString_clicked()
{
    const QString key = ui->lineEditLookupString->text();
    if (key.isEmpty())
        return;
    showText(translated(key.toUtf8().constData()));
}

void TVCTestModule::on_pushButton_clicked() { showText(tvc_masking_person_info(ui->lineEdit->text())); }
void TVCTestModule::on_pushButton_2_clicked() { showText(tvc_masking_user_id_info(ui->lineEdit_2->text())); }
void TVCTestModule::on_pushButton_3_clicked() { showText(tvc_masking_email_info(ui->lineEdit_3->text())); }
void TVCTestModule::on_pushButton_4_clicked() { showText(tvc_masking_address_info(ui->lineEdit_4->text())); }
void TVCTestModule::on_pushButton_5_clicked() { showText(tvc_masking_ip_info(ui->lineEdit_5->text())); }
void TVCTestModule::on_pushButton_6_clicked() { showText(tvc_masking_name_info(ui->lineEdit_6->text())); }
void TVCTestModule::on_pushButton_7_clicked() { showText(tvc_masking_bank_card_info(ui->lineEdit_7->text())); }
void TVCTestModule::on_pushButton_8_clicked() { showText(tvc_masking_Region_info(ui->lineEdit_8->text())); }
void TVCTestModule::on_pushButton_9_clicked() { showText(tvc_masking_passport_info(ui->lineEdit_9->text())); }
void TVCTestModule::on_pushButton_10_clicked() { showText(tvc_masking_datetime_info(ui->lineEdit_10->text())); }
void TVCTestModule::on_pushButton_11_clicked() { showText(tvc_masking_identify_info(ui->lineEdit_11->text())); }

void TVCTestModule::on_pushButton_12_clicked()
{
    bool ok = false;
    const int value = ui->lineEdit_12->text().toInt(&ok, 10);
    showText(tvc_masking_int_info(ok ? static_cast<qint64>(value) : 0));
}

void TVCTestModule::on_pushButton_13_clicked()
{
    bool ok = false;
    const double value = ui->lineEdit_13->text().toDouble(&ok);
    showText(tvc_masking_double_info(ok ? value : 0.0));
}

void TVCTestModule::initEngineCrash()
{
    TVC_UI_STEP(kMenuModule, "Init Engine Crash Test", "Click");
    writeTestSwitch("EnvCheckCrash", QStringLiteral("true"), "Set EnvCheck crash success", "Set EnvCheck crash failed");
}

void TVCTestModule::initEngineCheckTimeout()
{
    TVC_UI_STEP(kMenuModule, "Init Engine Crash Test", "Click");
    writeTestSwitch("EnvCheckTimeout", QStringLiteral("true"), "Set EnvCheck timeout success",
                    "Set EnvCheck timeout failed");
}

void TVCTestModule::initFailedToCreateDevice()
{
    TVC_UI_STEP(kMenuModule, "Init Failed to create device", "Click");
    writeTestSwitch("CreateDeviceFailPop", QStringLiteral("true"), "Set CreateDeviceFailPop success",
                    "Set CreateDeviceFailPop failed");
}

void TVCTestModule::cameraProcessCrash(CamTestModeType type)
{
    writeTestSwitch("CamCrashTest", static_cast<int>(type), "Set session crash success", "Set session crash failed");
}

void TVCTestModule::showInitException(int code)
{
    const QString text = InitExceptionCodeText(code);
    if (!text.isEmpty())
        TVCErrorBox(nullptr, std::nullopt, "%s", text.toUtf8().constData());
}

void TVCTestModule::runEngineCheck(int mode, const char *step)
{
    TVC_UI_STEP(kMenuModule, step, "Click");
    const obs_video_info ovi = engineTestVideoInfo();
    const int result = obs_engine_check_for_test(&ovi, mode);
    if (result != OBS_VIDEO_SUCCESS)
        showInitException(initExceptionCodeOfVideoResult(result));
}

void TVCTestModule::initEngineFailed()
{
    runEngineCheck(OBS_ENGINE_TEST_FAILED, "Init Engine Failed Test");
}

void TVCTestModule::initEngineInvalidParam()
{
    runEngineCheck(OBS_ENGINE_TEST_INVALID_PARAM, "Init Engine Invalid Param Test");
}

void TVCTestModule::invalidDxVersion()
{
    runEngineCheck(OBS_ENGINE_TEST_VERSION_TOO_LOW, "Init Engine Invalid DX Version Test");
}

void TVCTestModule::deviceRebuildFailed()
{
    const obs_video_info ovi = engineTestVideoInfo();
    obs_engine_check_for_test(&ovi, OBS_ENGINE_TEST_DEVICE_REBUILD);
}

void TVCTestModule::talvoInitFailed()
{
    TVC_UI_STEP(kMenuModule, "Init TALVO Failed Test", "Click");
    TVCApplication *app = TVCApplication::Get();
    const char *sceneCollection =
        app && app->GlobalConfig() ? config_get_string(app->GlobalConfig(), "Basic", "SceneCollectionFile") : nullptr;
    if (!sceneCollection) {
        TVC_ERROR(kTestModeModule, "Failed to get scene collection name");
    } else {
        char name[512];
        const int length = std::snprintf(name, sizeof(name), "TalvoCast/basic/scenes/%s.json", sceneCollection);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof(name)) {
            TVC_ERROR(kTestModeModule, "Failed to create scene collection file name");
        } else {
            char path[512];
            if (GetConfigPath(path, sizeof(path), name) > 0)
                TVC_INFO(kTestModeModule, "Init success, return common exception for auto test");
            else
                TVC_ERROR(kTestModeModule, "Failed to get scene collection json file path");
        }
    }
    showInitException(init_exception_general);
}

void TVCTestModule::textureOutofmemory()
{
    TVC_UI_STEP(kMenuModule, "Create Texture Out Of Memory Test", "Click");
    if (!obs_initialized())
        return;
    std::vector<gs_texture_t *> textures;
    // A software renderer keeps textures in system memory (a dynamic one twice, with its upload
    // buffer), so creation would only fail once the machine itself runs out: stop at an eighth
    // of its memory instead.
    constexpr std::uint64_t kTextureBytes = 2ull * 7680ull * 4320ull * 4ull;
    const std::uint64_t memoryBytes =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::size_t maxTextures = static_cast<std::size_t>(std::max<std::uint64_t>(1, memoryBytes / 8 / kTextureBytes));
    bool failed = false;
    obs_enter_graphics();
    while (textures.size() < maxTextures) {
        gs_texture_t *texture = gs_texture_create(7680, 4320, GS_RGBA, 1, nullptr, GS_DYNAMIC);
        if (!texture) {
            failed = true;
            break;
        }
        textures.push_back(texture);
    }
    if (failed)
        TVC_INFO(kMenuModule, "Create texture failed");
    else
        TVC_INFO(kMenuModule, "Create texture stopped at its limit of %zu textures, none failed", textures.size());
    for (gs_texture_t *texture : textures)
        gs_texture_destroy(texture);
    obs_leave_graphics();
}

void TVCTestModule::showNotSupportDX11Notice()
{
    if (TVCBasic *main = mainWindowOf(this))
        main->SysTrayNotify(translated("blacklist.graphicscard.lower.dx11"), QSystemTrayIcon::Warning, true);
    TVC_WARN(kTestModeModule, "Graphics card does not support DX11.");
}

void TVCTestModule::mainEngineRebuildFailed()
{
    // Stock libobs has no device rebuild status to set: the test has no effect in this build.
    TVC_INFO(kTestModeModule, "Main engine rebuild status is not available in this build");
}

void TVCTestModule::obsCameraStopPushFrame()
{
    // Stock libobs cannot ask a capture source to run its own test: this build only looks the
    // camera input up.
    if (!obs_initialized())
        return;
    obs_source_t *found = nullptr;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            const char *id = obs_source_get_id(source);
            if (id && strcmp(id, "dshow_input_obs") == 0) {
                *static_cast<obs_source_t **>(param) = obs_source_get_ref(source);
                return false;
            }
            return true;
        },
        &found);
    if (!found)
        return;
    TVC_INFO(kTestModeModule, "Custom test of '%s' is not available in this build", obs_source_get_name(found));
    obs_source_release(found);
}

void TVCTestModule::saveAudioIntoPCM()
{
    TVCDialogSavePCM dialog(this, TVCDpiHelper());
    dialog.exec();
}

void TVCTestModule::popupTalvoAlertMessagebox()
{
    if (!m_alertTimer) {
        m_alertTimer = new QTimer(this);
        connect(m_alertTimer, &QTimer::timeout, this, &TVCTestModule::onAlertTimeout);
    }
    if (!m_alertTimer->isActive()) {
        m_alertTimer->setInterval(3000);
        m_alertTimer->start();
        ui->runtimeExceptionBtn->setText(QStringLiteral("Stop"));
    } else {
        m_alertTimer->stop();
        ui->runtimeExceptionBtn->setText(QStringLiteral("Go"));
    }
}

void TVCTestModule::onAlertTimeout()
{
    const QString now = QDateTime::currentDateTime().toString(Qt::TextDate);
    const QString message = QStringLiteral("Now it is \n%1\n Have a good day!").arg(now);
    if (TVCBasic *main = mainWindowOf(this))
        main->EnqueueSourceNotice(QStringLiteral("Test Alert"), message);
}

void TVCTestModule::vstPluginCrash()
{
    TVC_UI_STEP(kMenuModule, "VST Plugin Crash Test", "Click");
    // libobs makes a placeholder for an unknown type: without the VST filter there is nothing to test.
    if (!obs_initialized() || !obs_source_get_display_name("vst_filter"))
        return;
    obs_source_t *filter = obs_source_create("vst_filter", "vst crash test", nullptr, nullptr);
    if (!filter)
        return;
    // Stock libobs cannot ask the filter to run its crash test.
    TVC_INFO(kTestModeModule, "VST filter crash test is not available in this build");
    obs_source_release(filter);
}

void TVCTestModule::systemOutOfMemeryCrash()
{
    TVC_UI_STEP(kMenuModule, "System Out Of Memery Crash Test", "Click");
    std::raise(SIGTRAP);
}

void TVCTestModule::othersTypeCrash()
{
    TVC_UI_STEP(kMenuModule, "Other Type Crash Test", "Click");
    // Both the pointer and the write are volatile: the compiler may neither prove the pointer null
    // nor drop the store as unobserved.
    volatile int *volatile target = nullptr;
    *target = 1;
}
