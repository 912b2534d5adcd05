#pragma once
// The window in which the user edits one source: its preview above a properties view, with OK,
// Cancel and Defaults. Edits reach the source at once; the settings found at opening are kept so
// that Cancel, Discard and the close question can put them back.

#include "TVCPropertiesView.h"

#include "TVCDialogView.h"
#include "TVCGetPropertiesThread.h"

#include <QPointer>
#include <QSize>

#include <obs.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QAbstractButton;
class QLabel;
class QSplitter;
class TVCDialogButtonBox;
class TVCLoadingEvent;
class TVCQTDisplay;
class TVCBasicProperties;

class CustomPropertiesView : public TVCPropertiesView {
    Q_OBJECT

public:
    using TVCPropertiesView::TVCPropertiesView;

    bool VirtualBackgroundFlag() override;

    bool transition = false;
    TVCBasicProperties *owner = nullptr;

public slots:
    void RefreshProperties() override;
};

class TVCBasicProperties : public TVCDialogView {
    Q_OBJECT
    friend class CustomPropertiesView;
    friend class tst_basic_properties;

public:
    TVCBasicProperties(QWidget *parent, const OBSSource &source, int openedAfterAdd = 0,
                       bool privateSettingsMode = false, bool normalMode = true,
                       TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicProperties() override;

    OBSSource GetSource() const { return source; }
    void ReloadProperties();
    CustomPropertiesView *propertiesView() const { return view; }

    // Hears every edit that a window closes with OK: the source, its settings when the window
    // opened and now. The go-live coordinator above registers its usage log here.
    using ConfirmedEditHandler =
        std::function<void(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings)>;
    static void setConfirmedEditHandler(ConfirmedEditHandler handler);

signals:
    void OpenMusicButtonClicked();
    void OpenFilters(OBSSource source);
    void OpenStickers(OBSSource source);
    void AboutToClose();

public slots:
    void on_buttonBox_clicked(QAbstractButton *button);
    void onReloadOldSettings();
    void updateQRImage();
    void updatePartialProperty(QString name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void accept() override;
    void reject() override;

private slots:
    void onProperties(PropertiesParam_t param);
    void onTextMotionLoaded(bool isSuccess);

private:
    struct SignalLink {
        signal_handler_t *handler = nullptr;
        const char *signal = nullptr;
        signal_callback_t callback = nullptr;
        void *data = nullptr;
        void connect(signal_handler_t *h, const char *s, signal_callback_t cb, void *d);
        void disconnect();
    };

    static void SourceRenamed(void *data, calldata_t *params);
    static void UpdateProperties(void *data, calldata_t *params);
    static void UpdatePartialPropertySignal(void *data, calldata_t *params);
    static void PropertyUpdateNotifySignal(void *data, calldata_t *params);
    static void OkButtonEnableSignal(void *data, calldata_t *params);
    static void DrawPreview(void *data, uint32_t cx, uint32_t cy);
    static void DrawTransitionPreview(void *data, uint32_t cx, uint32_t cy);

    bool SettingsChanged();
    void CloseProcedure();
    void SaveSizeAndRemoveDraw();
    void CameraVirtualBackgroundHook(bool accepted);
    void SendUsageEvents();
    void ApplyDeferredUpdate();
    void ShowLoading();
    void HideLoading();
    void LoadCameraProperties();
    void WaitForTextMotion();
    void CreateTransitionPreview();
    void UpdateTransitionPreview();
    void AddPlayButton(QWidget *content);
    void ConfirmClose(bool &stayOpen);
    const char *SourceId() const;

    QPointer<TVCQTDisplay> preview;
    QLabel *qrLabel = nullptr;
    bool acceptClicked = false;
    bool changedFlag = false;
    OBSSource source;
    SignalLink renameSignal;
    SignalLink updatePropertiesSignal;
    SignalLink updatePartialSignal;
    SignalLink propertyUpdateNotifySignal;
    SignalLink okButtonEnableSignal;
    SignalLink captureStateSignal;
    OBSDataAutoRelease oldSettings;
    CustomPropertiesView *view = nullptr;
    TVCDialogButtonBox *buttonBox = nullptr;
    QSplitter *splitter = nullptr;
    TVCLoadingEvent *loadingEvent = nullptr;
    QWidget *loadingBackground = nullptr;
    OBSSourceAutoRelease sourceA;
    OBSSourceAutoRelease sourceB;
    OBSSourceAutoRelease sourceClone;
    bool direction = true;
    int openedAfterAdd = 0;
    bool privateMode = false;
    bool normalMode = true;
    bool closing = false;
    bool drawAdded = false;

    std::function<obs_properties_t *(obs_source_t *)> propertiesFn;
    std::function<void(obs_source_t *, obs_data_t *)> updateFn;
    std::function<obs_data_t *(obs_source_t *)> readFn;
    std::function<void(obs_source_t *)> resetFn;

    // The window's scale as the preview draws it on the graphics thread, kept from the main
    // thread's changes.
    std::atomic<double> previewDpi{1.0};
    // Written by the draw callback on the graphics thread, read on the main thread.
    std::mutex cameraSizeMutex;
    QSize firstSize;
    QSize previousSize;
    QSize currentSize;
};
