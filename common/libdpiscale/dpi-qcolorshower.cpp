/*
 * Keeps one colour in three forms, curCol, curQColor and the hue, sat and val fields, and mirrors
 * it in the editors and the swatch. A user's edit enters through hsvEd, rgbEd or htmlEd, which
 * update the other editors, emit newCol and finish in updateQColor. The program enters through
 * setRgb or setHsv, which do the same without newCol. The editors can write to each other without
 * looping because QColSpinBox::setValue blocks its signals and QLineEdit::setText does not emit
 * textEdited.
 */
#include "dpi-qcolorshower_p.h"

#include "dpi-qcolordialog_p.h"
#include "dpi-qcolorshowlabel_p.h"
#include "dpi-qcolspinbox_p.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

QLabel *editorLabel(QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The buddy receives the focus when the label's mnemonic is pressed, the letter after the
    // ampersand in retranslateStrings.
    label->setBuddy(buddy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

QColorShower::QColorShower(QColorDialog *parent, TVCDpiHelper dpiHelper)
    : QWidget(parent), curCol(qRgb(255, 255, 255)), curQColor(Qt::white), colorDialog(parent)
{
    gl = new QGridLayout(this);
    // QGridLayout::spacing() returns -1 when the horizontal and vertical spacings differ, which
    // would be no usable margin.
    const int spacing = qMax(0, gl->spacing());
    gl->setContentsMargins(spacing, spacing, spacing, spacing);

    lab = new QColorShowLabel(this);
    dpiHelper.setMinimumWidth(lab, 60);
    // A row span of -1 stretches the swatch to the bottom edge of the grid.
    gl->addWidget(lab, 0, 0, -1, 1);
    // setRgb does not emit newCol, so a drop is forwarded as a signal of its own. Direct
    // connections run in the order they were made, so newCol goes out before this panel takes the
    // colour over.
    connect(lab, &QColorShowLabel::colorDropped, this, &QColorShower::newCol);
    connect(lab, &QColorShowLabel::colorDropped, this, &QColorShower::setRgb);

    hEd = new QColSpinBox(this);
    hEd->setRange(0, 359);
    lblHue = editorLabel(hEd, this);
    gl->addWidget(lblHue, 0, 1);
    gl->addWidget(hEd, 0, 2);

    sEd = new QColSpinBox(this);
    lblSat = editorLabel(sEd, this);
    gl->addWidget(lblSat, 1, 1);
    gl->addWidget(sEd, 1, 2);

    vEd = new QColSpinBox(this);
    lblVal = editorLabel(vEd, this);
    gl->addWidget(lblVal, 2, 1);
    gl->addWidget(vEd, 2, 2);

    rEd = new QColSpinBox(this);
    lblRed = editorLabel(rEd, this);
    gl->addWidget(lblRed, 0, 3);
    gl->addWidget(rEd, 0, 4);

    gEd = new QColSpinBox(this);
    lblGreen = editorLabel(gEd, this);
    gl->addWidget(lblGreen, 1, 3);
    gl->addWidget(gEd, 1, 4);

    bEd = new QColSpinBox(this);
    lblBlue = editorLabel(bEd, this);
    gl->addWidget(lblBlue, 2, 3);
    gl->addWidget(bEd, 2, 4);

    alphaEd = new QColSpinBox(this);
    alphaLab = editorLabel(alphaEd, this);
    gl->addWidget(alphaLab, 3, 1, 1, 3);
    gl->addWidget(alphaEd, 3, 4);
    alphaEd->hide();
    alphaLab->hide();

    htEd = new QLineEdit(this);
    // Partial input such as "#12" is still accepted while typing, so htmlEd has to cope with
    // unfinished text.
    htEd->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("#([A-Fa-f0-9]{6}|[A-Fa-f0-9]{3})")), htEd));
    htEd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lblHtml = editorLabel(htEd, this);
    gl->addWidget(lblHtml, 5, 1);
    gl->addWidget(htEd, 5, 2, 1, 3);

    for (QColSpinBox *editor : {hEd, sEd, vEd})
        connect(editor, QOverload<int>::of(&QSpinBox::valueChanged), this, &QColorShower::hsvEd);
    for (QColSpinBox *editor : {rEd, gEd, bEd, alphaEd})
        connect(editor, QOverload<int>::of(&QSpinBox::valueChanged), this, &QColorShower::rgbEd);
    connect(htEd, &QLineEdit::textEdited, this, &QColorShower::htmlEd);

    retranslateStrings();
}

// Without the alpha option the colour counts as opaque, whatever number the hidden editor holds.
int QColorShower::currentAlpha() const
{
    return colorDialog->testOption(QColorDialog::ShowAlphaChannel) ? alphaEd->value() : 255;
}

void QColorShower::setCurrentAlpha(int alpha)
{
    alphaEd->setValue(alpha);
}

void QColorShower::showAlpha(bool show)
{
    alphaLab->setVisible(show);
    alphaEd->setVisible(show);
}

bool QColorShower::isAlphaVisible() const
{
    // Asks relative to this panel, so the answer does not depend on whether the dialog itself is
    // on screen.
    return alphaEd->isVisibleTo(this);
}

// The swatch's setColor only stores the colour, so the repaint is needed to show it. QColor(QRgb)
// drops the alpha, which leaves the swatch opaque.
void QColorShower::showCurrentColor()
{
    lab->setColor(QColor(curCol));
    lab->repaint();
}

// Must run after curCol is set. It takes the alpha from currentAlpha() and not from curCol, which
// hsvEd leaves opaque, and it emits only when the resulting colour differs from the last one.
void QColorShower::updateQColor()
{
    const QColor old = curQColor;
    curQColor.setRgb(qRed(curCol), qGreen(curCol), qBlue(curCol), currentAlpha());
    if (curQColor != old)
        emit currentColorChanged(curQColor);
}

void QColorShower::setRgbEditors(QRgb rgb)
{
    rEd->setValue(qRed(rgb));
    gEd->setValue(qGreen(rgb));
    bEd->setValue(qBlue(rgb));
}

void QColorShower::setHsvEditors(int h, int s, int v)
{
    hEd->setValue(h);
    sEd->setValue(s);
    vEd->setValue(v);
}

// The hue, saturation and value stay as the user entered them and are not derived back from RGB.
// At value 0, for example, the colour is black but the hue and saturation editors keep their
// numbers.
void QColorShower::hsvEd()
{
    hue = hEd->value();
    sat = sEd->value();
    val = vEd->value();
    const QColor color = QColor::fromHsv(hue, sat, val);
    curCol = color.rgb();
    setRgbEditors(curCol);
    {
        const QSignalBlocker blocker(htEd);
        htEd->setText(color.name());
    }
    showCurrentColor();
    emit newCol(curCol);
    updateQColor();
}

void QColorShower::rgbEd()
{
    curCol = qRgba(rEd->value(), gEd->value(), bEd->value(), currentAlpha());
    // For a grey, getHsv reports the hue as -1. The field keeps that, while the hue editor, whose
    // range starts at 0, shows 0.
    QColor(curCol).getHsv(&hue, &sat, &val);
    setHsvEditors(hue, sat, val);
    {
        const QSignalBlocker blocker(htEd);
        htEd->setText(QColor(curCol).name());
    }
    showCurrentColor();
    emit newCol(curCol);
    updateQColor();
}

// Runs on each keystroke. Text that is not yet a colour leaves everything unchanged, while "#112"
// on the way to "#112233" already counts and sets 11, 11, 22 in hex. The HTML editor is not
// rewritten here, since that would replace the text being typed.
void QColorShower::htmlEd()
{
    QColor color;
    color.setNamedColor(htEd->text());
    if (!color.isValid())
        return;
    curCol = qRgba(color.red(), color.green(), color.blue(), currentAlpha());
    QColor(curCol).getHsv(&hue, &sat, &val);
    setHsvEditors(hue, sat, val);
    setRgbEditors(curCol);
    showCurrentColor();
    emit newCol(curCol);
    updateQColor();
}

void QColorShower::setRgb(QRgb rgb)
{
    curCol = rgb;
    QColor(curCol).getHsv(&hue, &sat, &val);
    setHsvEditors(hue, sat, val);
    setRgbEditors(curCol);
    {
        const QSignalBlocker blocker(htEd);
        htEd->setText(QColor(curCol).name());
    }
    showCurrentColor();
    updateQColor();
}

void QColorShower::setHsv(int h, int s, int v)
{
    // The casts let one comparison reject both ends: -1 becomes a huge unsigned number. A hue of
    // -1 is let through because QColor uses it for colours without a hue.
    if (h < -1 || uint(s) > 255 || uint(v) > 255)
        return;
    hue = h;
    sat = s;
    val = v;
    curCol = QColor::fromHsv(hue, sat, val).rgb();
    setHsvEditors(hue, sat, val);
    setRgbEditors(curCol);
    {
        const QSignalBlocker blocker(htEd);
        htEd->setText(QColor(curCol).name());
    }
    showCurrentColor();
    updateQColor();
}

void QColorShower::retranslateStrings()
{
    // The strings are looked up in QColorDialog's translation context, not in this class's own.
    lblHue->setText(QColorDialog::tr("Hu&e:"));
    lblSat->setText(QColorDialog::tr("&Sat:"));
    lblVal->setText(QColorDialog::tr("&Val:"));
    lblRed->setText(QColorDialog::tr("&Red:"));
    lblGreen->setText(QColorDialog::tr("&Green:"));
    lblBlue->setText(QColorDialog::tr("Bl&ue:"));
    alphaLab->setText(QColorDialog::tr("A&lpha channel:"));
    lblHtml->setText(QColorDialog::tr("&HTML:"));
}
