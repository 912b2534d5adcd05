#pragma once
// The developer dialog of test mode that provokes start-up, run-time and crash failures, sets
// the test switches that other programs read on their next start and tries the masking functions.

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QString>

class QTimer;

enum CamTestModeType {
    CamTestModeCrash = 1,
    CamTestModeDisappear = 2,
    CamTestModeHeartbeatTimeout = 3,
};

class TVCTestModule : public TVCDialogView {
    Q_OBJECT

public:
    // The three tables behind the combo boxes.
    enum class ExceptionGroup { Init, Runtime, Crash };

    explicit TVCTestModule(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTestModule() override;

    // The texts of a table in combo order.
    static QStringList exceptionTexts(ExceptionGroup group);
    // The code of the first row whose text is text; -1 when no row has it.
    static int resolveCode(ExceptionGroup group, const QString &text);

public slots:
    void on_initExceptionBtn_clicked();
    void on_runtimeExceptionBtn_clicked();
    void on_crashExceptionBtn_clicked();
    void on_runtimeExceptionComboBox_currentIndexChanged(int index);
    void on_pushButtonLookupString_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_8_clicked();
    void on_pushButton_9_clicked();
    void on_pushButton_10_clicked();
    void on_pushButton_11_clicked();
    void on_pushButton_12_clicked();
    void on_pushButton_13_clicked();

    void initEngineCrash();
    void initEngineFailed();
    void initEngineInvalidParam();
    void invalidDxVersion();
    void talvoInitFailed();
    void initEngineCheckTimeout();
    void initFailedToCreateDevice();
    void textureOutofmemory();
    void showNotSupportDX11Notice();
    void deviceRebuildFailed();
    void saveAudioIntoPCM();
    void cameraProcessCrash(CamTestModeType type);
    void popupTalvoAlertMessagebox();
    void mainEngineRebuildFailed();
    void obsCameraStopPushFrame();
    void vstPluginCrash();
    void systemOutOfMemeryCrash();
    void othersTypeCrash();

private:
    struct Form;

    void buildForm();
    void runEngineCheck(int mode, const char *step);
    void showInitException(int code);
    void showText(const QString &text);
    void onAlertTimeout();

    Form *ui;
    QTimer *m_alertTimer = nullptr;
};
