#pragma once
// The library's colour chooser: a frameless, DPI-scaled dialog view around the library's own
// colour dialog, with a one-call chooser and the process-wide custom and standard colours.

#include "libdpiscale_global.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QColor>
#include <QFlags>

// The library's own build of the colour dialog, not Qt Widgets' class of that name: use what
// colorDialog() returns as a QDialog or QObject only (its QColorDialog members are the library's,
// reached through this view).
class QColorDialog;
class TVCColorDialogImpl;
class QShowEvent;

class LIBDPISCALE_API TVCColorDialogView : public TVCDialogView {
    Q_OBJECT

public:
    // The values of Qt's colour dialog options.
    enum ColorDialogOption {
        ShowAlphaChannel = 0x00000001,
        NoButtons = 0x00000002,
        DontUseNativeDialog = 0x00000004,
    };
    Q_DECLARE_FLAGS(ColorDialogOptions, ColorDialogOption)

    TVCColorDialogView(const QColor &initial, QWidget *parent, TVCDpiHelper dpiHelper);
    explicit TVCColorDialogView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCColorDialogView() override;

    QColorDialog *colorDialog() const;

    QColor currentColor() const;
    void setCurrentColor(const QColor &color);
    // The colour of the last Ok; invalid after any other ending and while shown.
    QColor selectedColor() const;

    ColorDialogOptions options() const;
    void setOption(ColorDialogOption option, bool on = true);
    void setOptions(ColorDialogOptions options);
    bool testOption(ColorDialogOption option) const;

    // An invalid colour when the dialog ended any other way than Ok.
    static QColor getColor(const QColor &initial = Qt::white, QWidget *parent = nullptr,
                           const QString &title = QString(),
                           ColorDialogOptions options = ColorDialogOptions());

    // Qt GUI's process-wide tables; indexes are passed on unchecked (0 to 15 and 0 to 47).
    static int customCount();
    static QColor customColor(int index);
    static void setCustomColor(int index, QColor color);
    static QColor standardColor(int index);
    static void setStandardColor(int index, QColor color);

    void setVisible(bool visible) override;

signals:
    void currentColorChanged(QColor color);
    void colorSelected(QColor color);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    friend class TVCColorDialogImpl;

    TVCColorDialogImpl *m_colorDialog;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVCColorDialogView::ColorDialogOptions)
