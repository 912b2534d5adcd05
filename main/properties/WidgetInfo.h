#pragma once
// The record of one control of the properties view: which property it edits, how its changes
// are logged and written back. The view holds records through shared pointers; a handler that
// runs a nested event loop holds one itself, so a rebuild meanwhile frees nothing under it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <obs.hpp>

#include <memory>

class QWidget;
class TVCPropertiesView;

// Empties the chosen background item of the settings (resource flag, id, type and its paths).
void ClearBackgroundItem(obs_data_t *settings);

class WidgetInfo : public QObject, public std::enable_shared_from_this<WidgetInfo> {
    Q_OBJECT
    friend class TVCPropertiesView;

public:
    WidgetInfo(TVCPropertiesView *view, obs_property_t *prop, QObject *object, bool writeSuppressed = false);
    ~WidgetInfo() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    obs_property_t *Property() const { return prop; }
    QWidget *ControlWidget() const { return controlWidget; }
    void SetWriteSuppressed(bool suppressed) { writeSuppressed = suppressed; }

    void SetPasswordVisible(bool visible);
    void StoreSelectedName(obs_data_t *into);
    // Writes the editable list back and runs ControlChanged.
    void EditableListChanged();

signals:
    void IntValueChanged(int value);
    void PropertyUpdateNotify();

public slots:
    void UserOperation();
    void ControlChanged();
    void OnOpenMusicButtonClicked();
    void VirtualBackgroundResourceMotionDisabledChanged(bool motionDisabled);
    void VirtualBackgroundResourceSelected(QString itemId, int type, QString resourcePath, QString staticImgPath,
                                           QString thumbnailPath, bool talvoResource, QString foregroundPath,
                                           QString foregroundStaticImgPath, int dataType);
    void VirtualBackgroundResourceDeleted(QString itemId);
    void VirtualBackgroundMyResourceDeleteAll(QStringList itemIds);

    void EditListAdd();
    void EditListAddText();
    void EditListAddFiles();
    void EditListAddDir();
    void EditListRemove();
    void EditListEdit();
    void EditListUp();
    void EditListDown();
    void EditListAddList();

private:
    void BoolPropertyChanged(const char *setting);
    void BoolGroupPropertyChanged(const char *setting);
    void IntPropertyChanged(const char *setting);
    void FloatPropertyChanged(const char *setting);
    void TextPropertyChanged(const char *setting);
    bool PathPropertyChanged(const char *setting);
    void ListPropertyChanged(const char *setting);
    bool ColorPropertyChanged(const char *setting);
    void ButtonPropertyChanged();
    bool FontPropertyChanged(const char *setting);
    void GroupPropertyChanged(const char *setting);
    bool FrameRatePropertyChanged(QWidget *widget, const char *name, obs_data_t *settings);
    // Maker kinds.
    void ButtonGroupPropertyChanged();
    void RegionCaptureButtonPropertyChanged(const char *setting);
    void CustomGroupPropertyChanged(const char *setting);
    void CustomGroupIntChanged(const char *name);
    void TextWithButtonPropertyChanged(const char *setting);
    void CheckboxGroupPropertyChanged(const char *setting);
    void IntGroupPropertyChanged(const char *setting);
    void ObjectCheckboxPropertyChanged(const char *setting);
    void ListWithListenButtonPropertyChanged(const char *setting);
    // Text-motion kinds; false when the record's control is not the kind's.
    bool TextMotionTextCountPropertyChanged(const char *setting);
    bool TextMotionTabFramePropertyChanged(const char *setting);
    void TextMotionTemplateListPropertyChanged(const char *setting);
    void TextMotionTemplateButtonsPropertyChanged(const char *setting);

    TVCPropertiesView *ownerView = nullptr;
    obs_property_t *prop = nullptr;
    QPointer<QObject> controlObject;
    QPointer<QWidget> controlWidget;
    bool writeSuppressed = false;
};
