#pragma once
// The laboratory's face maker: one camera of the current scene, its face-maker switch, three
// strengths and a model photo, each change sent to the camera as the "auto_beauty" command and
// kept in the camera's private settings under the same key.

#include "TVCBasicMetaTypes.h"
#include "TVCDialogView.h"
#include "TVCSceneItemRef.h"

#include <QImage>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <obs.hpp>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SliderIgnoreScroll;
class TVCComboBox;
class TVCTakePhotoView;


// The values of a camera's stored "auto_beauty" object, with the dialog's defaults.
struct FaceMakerValues {
    int beautyStrength = 50;
    int smoothStrength = 50;
    int whitenStrength = 50;
    bool enabled = false;
    QString modelImagePath;

    static FaceMakerValues read(obs_source_t *source);
};

class TVCBeautyPlugin : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCBeautyPlugin(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBeautyPlugin() override;

    // The laboratory page's button: the one dialog, made on first use, shown and activated.
    static void showBeautyPlugin();
    // The laboratory switches the feature off (after a question when a camera of the scene has
    // it on): the dialog goes and every camera with a stored command gets the switch-off.
    static void closeBeautyPlugin(QWidget *parent);
    // After a scene collection is loaded: cameras whose stored command says on get it again.
    static void enumCameraSources();
    // The main window goes: the dialog is deleted, nothing is sent.
    static void release();
    // The dialog while it exists.
    static TVCBeautyPlugin *instance();

    static bool isFaceMakerOn(const obs_source_t *source);
    static bool isBeautyEffectOn(const obs_source_t *source);
    // The stored command again with "enable" = on (the stored object stays); nothing when none is
    // stored.
    static void switchFaceMaker(obs_source_t *source, bool on);

    // The model photo's file for a source address, in the face maker's model folder.
    static QString modelImageFilePath(quint64 sourceAddress);
    static QString modelImageFolder();

    // The source of the list's current entry, null when none (or gone).
    OBSSource currentSource() const;
    TVCTakePhotoView *takePhotoView() const;

private slots:
    void on_takephotoBtn_clicked();
    void on_resetBtn_clicked();
    void on_faceStatusCheckbox_stateChanged(int state);
    void on_faceSlider_valueChanged(int value);
    void on_smoothSlider_valueChanged(int value);
    void on_whitenSlider_valueChanged(int value);
    void on_face_textChanged(const QString &text);
    void on_smooth_textChanged(const QString &text);
    void on_whiten_textChanged(const QString &text);
    void on_faceSlider_mouseReleaseSignal();
    void on_smoothSlider_mouseReleaseSignal();
    void on_whitenSlider_mouseReleaseSignal();
    void on_sourceListComboBoxCurrentIndexChanged(int index);
    void on_sceneItemAdded(qlonglong item, qlonglong source, QString sourceId);
    void on_sourceRenmame(qlonglong source, QString sourceId, QString newName, QString prevName);
    void on_sourceTreeItemRemoved(qlonglong item, qlonglong source, QString sourceId);
    void on_sceneItemVisibleChanged(qlonglong item, qlonglong source, QString sourceId, bool visible);
    void on_selectItemChanged(qlonglong item, qlonglong source, QString sourceId, bool selected);
    void on_itemsReorderd();
    void on_cameraSourceStatusChanged(qlonglong item, qlonglong source, QString sourceId, bool valid);
    void on_beautyErrorOccurred(qlonglong source, QString name, int msg, int code);
    void on_takephotoFinished(QImage image);
    void onSceneCollectionChanged();
    void onSceneChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm(const TVCDpiHelper &dpiHelper);
    void initConnections();
    void refreshSourceList();
    void fillSourceList(const DShowSourceVecType &list);
    void showSourcePage();
    void showNoSourcePage();
    void applyValues(const FaceMakerValues &values);
    void sendAutoBeauty(const QString &modelPath, bool modelUpdate);
    void resetValues();
    void updateResetButton();
    void setControlsEnabled(bool on);
    void showModelImage(const QString &path);
    bool loadModelImage(const QString &path);
    void sliderEdited(SliderIgnoreScroll *slider, QLineEdit *edit, int value);
    void editEdited(SliderIgnoreScroll *slider, QLineEdit *edit, const QString &text);
    static bool makeModelImageFolder();
    static bool isFaceMakerOnInCurrentScene();

    TVCComboBox *sourceListComboBox = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page_beauty = nullptr;
    QWidget *page_empty = nullptr;
    QCheckBox *faceStatusCheckbox = nullptr;
    SliderIgnoreScroll *faceSlider = nullptr;
    SliderIgnoreScroll *smoothSlider = nullptr;
    SliderIgnoreScroll *whitenSlider = nullptr;
    QLineEdit *face = nullptr;
    QLineEdit *smooth = nullptr;
    QLineEdit *whiten = nullptr;
    QLabel *label_photo = nullptr;
    QWidget *buttonWidget = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *takephotoBtn = nullptr;

    QPointer<TVCTakePhotoView> m_takePhotoView;
    QString m_modelImagePath;
    bool m_isUpdatingList = false;
};
