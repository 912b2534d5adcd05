#pragma once
// The value editor panel of the colour dialog: the swatch, hue, saturation, value, red, green,
// blue, alpha and HTML editors, kept in step with one current colour. Private to the library.

#include "TVCDpiHelper.h"

#include <QColor>
#include <QWidget>

class QColSpinBox;
class QColorDialog;
class QColorShowLabel;
class QGridLayout;
class QLabel;
class QLineEdit;

class QColorShower : public QWidget {
    Q_OBJECT

public:
    QColorShower(QColorDialog *parent, TVCDpiHelper dpiHelper);

    // Ignored when h is below -1 or s or v lies outside 0 to 255.
    void setHsv(int h, int s, int v);
    // Sets the alpha editor without signals; the current colour follows at the next change.
    void setCurrentAlpha(int alpha);
    int currentAlpha() const;
    void showAlpha(bool show);
    bool isAlphaVisible() const;

    QRgb currentValue() const { return curCol; }
    QColor currentQColor() const { return curQColor; }
    void retranslateStrings();

    QGridLayout *gridLayout() const { return gl; }

public slots:
    void setRgb(QRgb rgb);

signals:
    void newCol(QRgb rgb);
    void currentColorChanged(const QColor &color);

private slots:
    void rgbEd();
    void hsvEd();
    void htmlEd();

private:
    void showCurrentColor();
    void updateQColor();
    void setRgbEditors(QRgb rgb);
    void setHsvEditors(int h, int s, int v);

    int hue = 0;
    int sat = 0;
    int val = 0;
    QRgb curCol;
    QColor curQColor;
    QLabel *lblHue;
    QLabel *lblSat;
    QLabel *lblVal;
    QLabel *lblRed;
    QLabel *lblGreen;
    QLabel *lblBlue;
    QLabel *lblHtml;
    QColSpinBox *hEd;
    QColSpinBox *sEd;
    QColSpinBox *vEd;
    QColSpinBox *rEd;
    QColSpinBox *gEd;
    QColSpinBox *bEd;
    QColSpinBox *alphaEd;
    QLabel *alphaLab;
    QLineEdit *htEd;
    QColorShowLabel *lab;
    QColorDialog *colorDialog;
    QGridLayout *gl;
};
