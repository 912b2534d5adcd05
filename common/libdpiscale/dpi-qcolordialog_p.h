#pragma once
// The library's own colour dialog, under Qt's class name so that theme selectors and translations
// that name "QColorDialog" apply to it, with widgets that follow the DPI of the view holding it.
//
// Private to the library. Its symbols stay hidden (no export macro), so they never meet Qt
// Widgets' QColorDialog of the same name; a translation unit must not include both.

#ifdef QCOLORDIALOG_H
#error "Qt Widgets' QColorDialog and the library's own colour dialog in one translation unit"
#endif
// Keeps a later #include <QColorDialog> from declaring Qt's class beside this one.
#define QCOLORDIALOG_H

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSharedPointer>

#include <private/qdialog_p.h>
#include <qpa/qplatformdialoghelper.h>

class QColorDialogPrivate;
class QColorLuminancePicker;
class QColorPicker;
class QColorPickingEventFilter;
class QColorShower;
class QColorWell;
class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class QVBoxLayout;

class QColorDialog : public QDialog {
    Q_OBJECT
    Q_DECLARE_PRIVATE(QColorDialog)
    Q_PROPERTY(QColor currentColor READ currentColor WRITE setCurrentColor NOTIFY currentColorChanged)
    Q_PROPERTY(ColorDialogOptions options READ options WRITE setOptions)

public:
    enum ColorDialogOption {
        ShowAlphaChannel = 0x00000001,
        NoButtons = 0x00000002,
        DontUseNativeDialog = 0x00000004,
    };
    Q_ENUM(ColorDialogOption)
    Q_DECLARE_FLAGS(ColorDialogOptions, ColorDialogOption)

    explicit QColorDialog(QWidget *parent = nullptr);
    explicit QColorDialog(const QColor &initial, QWidget *parent = nullptr);
    ~QColorDialog() override;

    void setCurrentColor(const QColor &color);
    QColor currentColor() const;
    QColor selectedColor() const;

    void setOption(ColorDialogOption option, bool on = true);
    bool testOption(ColorDialogOption option) const;
    void setOptions(ColorDialogOptions options);
    ColorDialogOptions options() const;

    using QDialog::open;
    void open(QObject *receiver, const char *member);

    void setVisible(bool visible) override;

    static QColor getColor(const QColor &initial = Qt::white, QWidget *parent = nullptr,
                           const QString &title = QString(), ColorDialogOptions options = ColorDialogOptions());

    // The process-wide tables of Qt GUI, shared with every colour dialog of the process.
    static int customCount();
    static QColor customColor(int index);
    static void setCustomColor(int index, QColor color);
    static QColor standardColor(int index);
    static void setStandardColor(int index, QColor color);

signals:
    void currentColorChanged(const QColor &color);
    void colorSelected(const QColor &color);

protected:
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    Q_DISABLE_COPY(QColorDialog)

    Q_PRIVATE_SLOT(d_func(), void _q_addCustom())
    Q_PRIVATE_SLOT(d_func(), void _q_newHsv(int h, int s, int v))
    Q_PRIVATE_SLOT(d_func(), void _q_newColorTypedIn(QRgb rgb))
    Q_PRIVATE_SLOT(d_func(), void _q_nextCustom(int, int))
    Q_PRIVATE_SLOT(d_func(), void _q_newCustom(int, int))
    Q_PRIVATE_SLOT(d_func(), void _q_newStandard(int, int))
    Q_PRIVATE_SLOT(d_func(), void _q_pickScreenColor())
    Q_PRIVATE_SLOT(d_func(), void _q_updateColorPicking())

    friend class QColorShower;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QColorDialog::ColorDialogOptions)

class QColorDialogPrivate : public QDialogPrivate {
    Q_DECLARE_PUBLIC(QColorDialog)

public:
    enum SetColorMode {
        ShowColor = 0x1,
        SelectColor = 0x2,
        SetColorAll = ShowColor | SelectColor,
    };

    void init(const QColor &initial);
    void retranslateStrings();

    QColor currentQColor() const;
    void setCurrentColor(const QColor &color, SetColorMode mode = SetColorAll);
    void setCurrentRgbColor(QRgb rgb);
    // Makes the first well cell holding the colour's opaque value current and selected.
    bool selectColor(const QColor &color);

    void _q_addCustom();
    void _q_newHsv(int h, int s, int v);
    void _q_newColorTypedIn(QRgb rgb);
    void _q_nextCustom(int row, int column);
    void _q_newCustom(int row, int column);
    void _q_newStandard(int row, int column);
    void _q_pickScreenColor();
    void _q_updateColorPicking();

    bool handleColorPickingMouseMove(QMouseEvent *event);
    bool handleColorPickingMouseButtonRelease(QMouseEvent *event);
    bool handleColorPickingKeyPress(QKeyEvent *event);
    bool isColorPicking() const;
    void releaseColorPicking();

    // The frame embeds the widget form, and Qt only gives native helpers to its own class.
    bool canBeNativeDialog() const override { return false; }

    QColorWell *custom = nullptr;
    QColorWell *standard = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QVBoxLayout *leftLay = nullptr;
    QColorPicker *cp = nullptr;
    QColorLuminancePicker *lp = nullptr;
    QColorShower *cs = nullptr;
    QLabel *lblBasicColors = nullptr;
    QLabel *lblCustomColors = nullptr;
    QLabel *lblScreenColorInfo = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *addCusBt = nullptr;
    QPushButton *screenColorPickerButton = nullptr;
    QColor selectedQColor;
    int nextCust = 0;
    bool smallDisplay = false;
    QColorPickingEventFilter *colorPickingEventFilter = nullptr;
    QRgb beforeScreenColorPicking = 0;
    QSharedPointer<QColorDialogOptions> options;
    QPointer<QObject> receiverToDisconnectOnClose;
    QByteArray memberToDisconnectOnClose;
    QTimer *updateTimer = nullptr;
    // Where the picking timer last saw the cursor.
    QPoint lastGlobalPos;

private:
    void initWidgets();
    void updateColorPicking(const QPoint &globalPos);
    void updateColorLabelText(const QPoint &globalPos);
};
