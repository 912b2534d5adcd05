/*
 * Lets the user choose a colour from two wells of cells, a hue and saturation field with a strip,
 * typed values or a pixel of the screen. The colour shower holds the current colour; each other
 * source writes to it and then brings the field and strip into line. Screen picking is a mode: the
 * button grabs mouse and keyboard and starts a timer, and releaseColorPicking() undoes both on a
 * click, a key or hiding. The result is separate from the current colour and is set when the
 * dialog ends, in done().
 */
#include "dpi-qcolordialog_p.h"

#include "TVCDpiHelper.h"
#include "dpi-qcolorluminancepicker_p.h"
#include "dpi-qcolorpicker_p.h"
#include "dpi-qcolorpickingeventfilter_p.h"
#include "dpi-qcolorshower_p.h"
#include "dpi-qcolorwell_p.h"

#include "ScreenColorPicker.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kStandardRows = 6;
constexpr int kCustomRows = 2;
constexpr int kColumns = 8;
// 6 rows of 8 give 48 cells, the number of entries selectColor() reads from the standard table.
constexpr int kStandardCount = kStandardRows * kColumns;

} // namespace

// ---- QColorDialogPrivate ----

void QColorDialogPrivate::init(const QColor &initial)
{
    Q_Q(QColorDialog);
    q->setSizeGripEnabled(false);
    q->setWindowTitle(QColorDialog::tr("Select Color"));
    options = QColorDialogOptions::create();
    nativeDialogInUse = false;
    nextCust = 0;
    smallDisplay = false;
    // The widgets must exist before the initial colour is set below, since that writes to the
    // shower, field, strip and wells.
    initWidgets();

    updateTimer = new QTimer(q);
    QObject::connect(updateTimer, SIGNAL(timeout()), q, SLOT(_q_updateColorPicking()));

    q->setCurrentColor(initial);
}

void QColorDialogPrivate::initWidgets()
{
    Q_Q(QColorDialog);
    // Sizes that follow the DPI of the view holding the dialog.
    TVCDpiHelper dpiHelper;

    auto *mainLay = new QVBoxLayout(q);
    // The dialog keeps its size; a frame that embeds it sets the constraint back.
    mainLay->setSizeConstraint(QLayout::SetFixedSize);
    auto *topLay = new QHBoxLayout;
    mainLay->addLayout(topLay);

    leftLay = new QVBoxLayout;
    topLay->addLayout(leftLay);

    standard = new QColorWell(q, kStandardRows, kColumns, QColorDialogOptions::standardColors());
    lblBasicColors = new QLabel(q);
#ifndef QT_NO_SHORTCUT
    lblBasicColors->setBuddy(standard);
#endif
    QObject::connect(standard, SIGNAL(selected(int,int)), q, SLOT(_q_newStandard(int,int)));
    leftLay->addWidget(lblBasicColors);
    leftLay->addWidget(standard);

    screenColorPickerButton = new QPushButton;
    screenColorPickerButton->setObjectName(QStringLiteral("screenColorPickerButton"));
    leftLay->addWidget(screenColorPickerButton);
    // The line break reserves two lines, the height of the cursor text shown while picking, so
    // that the fixed-size dialog does not grow when picking starts.
    lblScreenColorInfo = new QLabel(QStringLiteral("\n"));
    leftLay->addWidget(lblScreenColorInfo);
    QObject::connect(screenColorPickerButton, SIGNAL(clicked()), q, SLOT(_q_pickScreenColor()));

    leftLay->addStretch();

    custom = new QColorWell(q, kCustomRows, kColumns, QColorDialogOptions::customColors());
    custom->setAcceptDrops(true);
    QObject::connect(custom, SIGNAL(selected(int,int)), q, SLOT(_q_newCustom(int,int)));
    // Moving the current cell also chooses which entry the add button overwrites next.
    QObject::connect(custom, SIGNAL(currentChanged(int,int)), q, SLOT(_q_nextCustom(int,int)));
    QColorWell *customWell = custom;
    // A colour the well reports for a cell goes into the process-wide table, then the well is
    // repainted. With the dialog as context, the connection ends when the dialog is destroyed.
    QObject::connect(custom, &QWellArray::colorChanged, q, [customWell](int index, QRgb color) {
        QColorDialogOptions::setCustomColor(index, color);
        customWell->update();
    });

    lblCustomColors = new QLabel(q);
#ifndef QT_NO_SHORTCUT
    lblCustomColors->setBuddy(custom);
#endif
    leftLay->addWidget(lblCustomColors);
    leftLay->addWidget(custom);

    addCusBt = new QPushButton(q);
    addCusBt->setObjectName(QStringLiteral("addCusBt"));
    QObject::connect(addCusBt, SIGNAL(clicked()), q, SLOT(_q_addCustom()));
    leftLay->addWidget(addCusBt);

    auto *rightLay = new QVBoxLayout;
    topLay->addLayout(rightLay);

    auto *pickLay = new QHBoxLayout;
    rightLay->addLayout(pickLay);

    auto *cLay = new QVBoxLayout;
    pickLay->addLayout(cLay);
    cp = new QColorPicker(q);
    cp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A layout can report a negative spacing when the style gives no uniform value, hence the
    // lower bound. A spacing of 7 gives 3 above and 3 below the field.
    const int halfSpacing = qMax(0, topLay->spacing()) / 2;
    cLay->addSpacing(halfSpacing);
    cLay->addWidget(cp);
    cLay->addSpacing(halfSpacing);

    pickLay->addSpacing(10);
    lp = new QColorLuminancePicker(q);
    dpiHelper.setFixedWidth(lp, 20);
    pickLay->addWidget(lp);
    pickLay->addStretch();

    // The field is not connected to the dialog itself: its hue and saturation go to the strip,
    // whose newHsv signal carries the full triple to the dialog.
    QObject::connect(cp, &QColorPicker::newCol, lp, qOverload<int, int>(&QColorLuminancePicker::setCol));
    QObject::connect(lp, SIGNAL(newHsv(int,int,int)), q, SLOT(_q_newHsv(int,int,int)));

    rightLay->addStretch();

    cs = new QColorShower(q, dpiHelper);
    // The shower has to be created before this point: its grid margins align the picker row here
    // and the bottom of the left column below.
    pickLay->setContentsMargins(cs->gridLayout()->contentsMargins());
    QObject::connect(cs, SIGNAL(newCol(QRgb)), q, SLOT(_q_newColorTypedIn(QRgb)));
    QObject::connect(cs, &QColorShower::currentColorChanged, q, &QColorDialog::currentColorChanged);
    rightLay->addWidget(cs);
    leftLay->addSpacing(cs->gridLayout()->contentsMargins().right());

    buttons = new QDialogButtonBox(q);
    mainLay->addWidget(buttons);
    ok = buttons->addButton(QDialogButtonBox::Ok);
    QObject::connect(ok, SIGNAL(clicked()), q, SLOT(accept()));
    ok->setDefault(true);
    cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(cancel, SIGNAL(clicked()), q, SLOT(reject()));

    // Comes last because it writes to labels, buttons and the shower, which must all exist by now.
    retranslateStrings();
}

// Runs at construction and on each language change. The window title is left alone, so a title set
// by the caller survives.
void QColorDialogPrivate::retranslateStrings()
{
    lblBasicColors->setText(QColorDialog::tr("&Basic colors"));
    lblCustomColors->setText(QColorDialog::tr("&Custom colors"));
    addCusBt->setText(QColorDialog::tr("&Add to Custom Colors"));
    screenColorPickerButton->setText(QColorDialog::tr("&Pick Screen Color"));
    cs->retranslateStrings();
}

QColor QColorDialogPrivate::currentQColor() const
{
    // The dialog keeps no copy of its own, so the shower's editors decide what is current.
    return cs->currentQColor();
}

void QColorDialogPrivate::setCurrentRgbColor(QRgb rgb)
{
    cs->setRgb(rgb);
    // Reuses the slot for typed colours to move the field and the strip to the new colour.
    _q_newColorTypedIn(rgb);
}

// ShowColor updates the editors, field and strip; SelectColor looks for a matching cell and moves
// the focus to it. Following the cursor while picking uses ShowColor alone, so the focus stays
// put.
void QColorDialogPrivate::setCurrentColor(const QColor &color, SetColorMode mode)
{
    if (mode & ShowColor) {
        // The alpha goes first, so that the editors change the current colour once.
        cs->setCurrentAlpha(color.alpha());
        setCurrentRgbColor(color.rgba());
    }
    if (mode & SelectColor)
        selectColor(color);
}

bool QColorDialogPrivate::selectColor(const QColor &color)
{
    // rgb() has full alpha, so an entry stored with a lower alpha does not match. Without any
    // match both wells keep their current cell and selection.
    const QRgb rgb = color.rgb();
    const QRgb *standardColors = QColorDialogOptions::standardColors();
    for (int i = 0; i < kStandardCount; ++i) {
        if (standardColors[i] == rgb) {
            // The table runs down the columns: standard index 13 is row 13 % 6 = 1, column 13 / 6
            // = 2.
            const int row = i % kStandardRows;
            const int column = i / kStandardRows;
            standard->setCurrent(row, column);
            standard->setSelected(row, column);
            standard->setFocus();
            return true;
        }
    }
    const QRgb *customColors = QColorDialogOptions::customColors();
    const int count = QColorDialogOptions::customColorCount();
    for (int i = 0; i < count; ++i) {
        if (customColors[i] == rgb) {
            // Same order with two rows: custom index 5 is row 1, column 2.
            const int row = i % kCustomRows;
            const int column = i / kCustomRows;
            custom->setCurrent(row, column);
            custom->setSelected(row, column);
            custom->setFocus();
            return true;
        }
    }
    return false;
}

void QColorDialogPrivate::_q_addCustom()
{
    QColorDialogOptions::setCustomColor(nextCust, cs->currentQColor().rgba());
    custom->update();
    // Wraps to the first entry after the last: with 16 entries, 15 is followed by 0. The oldest
    // additions are then overwritten.
    nextCust = (nextCust + 1) % QColorDialogOptions::customColorCount();
}

// Receives the strip's triple and hands the same values to the shower, field and strip, so that
// the three agree.
void QColorDialogPrivate::_q_newHsv(int h, int s, int v)
{
    cs->setHsv(h, s, v);
    cp->setCol(h, s);
    lp->setCol(h, s, v);
}

void QColorDialogPrivate::_q_newColorTypedIn(QRgb rgb)
{
    int h = 0;
    int s = 0;
    int v = 0;
    // A grey has no hue and Qt reports -1 for it: white gives hue -1, saturation 0, value 255. The
    // alpha plays no part here.
    QColor(rgb).getHsv(&h, &s, &v);
    cp->setCol(h, s);
    lp->setCol(h, s, v);
}

void QColorDialogPrivate::_q_nextCustom(int row, int column)
{
    // Focus-in reports (-1, -1) when no cell is current; the next entry stays.
    const int index = custom->indexOf(row, column);
    if (index >= 0)
        nextCust = index;
}

void QColorDialogPrivate::_q_newCustom(int row, int column)
{
    const int index = custom->indexOf(row, column);
    // The pair (-1, -1), which the other well's slot uses to clear this selection, has no index
    // and must not change the colour.
    if (index < 0)
        return;
    setCurrentRgbColor(QColorDialogOptions::customColor(index));
    // Clears the other well, so that the two do not both show a selected cell.
    standard->setSelected(-1, -1);
}

void QColorDialogPrivate::_q_newStandard(int row, int column)
{
    const int index = standard->indexOf(row, column);
    if (index < 0)
        return;
    setCurrentRgbColor(QColorDialogOptions::standardColor(index));
    custom->setSelected(-1, -1);
}

void QColorDialogPrivate::_q_pickScreenColor()
{
    Q_Q(QColorDialog);
    // Created at the first picking and kept for later ones; only its installation on the dialog is
    // undone.
    if (!colorPickingEventFilter)
        colorPickingEventFilter = new QColorPickingEventFilter(this, q);
    q->installEventFilter(colorPickingEventFilter);
    // Must be saved before the first sample below replaces the current colour. Cancelling and
    // hiding restore it.
    beforeScreenColorPicking = cs->currentQColor().rgba();
#ifndef QT_NO_CURSOR
    q->grabMouse(Qt::CrossCursor);
#else
    q->grabMouse();
#endif
    // On X11 the pointer grab alone brings the moves outside the dialog, so no helper window
    // sits under the cursor (it would be the very pixel that is grabbed).
    updateTimer->start(30);
    q->grabKeyboard();
    // Without tracking, Qt reports moves only while a button is held.
    q->setMouseTracking(true);

    // Keeps the user from adding a colour, ending the dialog by its buttons or starting a second
    // picking during this one.
    addCusBt->setDisabled(true);
    buttons->setDisabled(true);
    screenColorPickerButton->setDisabled(true);

    const QPoint globalPos = QCursor::pos();
    // Remembered so that the first timer tick does not sample the same spot again. The sample is
    // taken here, so the colour shows before the cursor moves.
    lastGlobalPos = globalPos;
    const QColor color = tvc::platform::screenColorAt(globalPos);
    if (color.isValid())
        setCurrentColor(color);
    updateColorLabelText(globalPos);
}

void QColorDialogPrivate::_q_updateColorPicking()
{
    Q_Q(QColorDialog);
    const QPoint globalPos = QCursor::pos();
    // A resting cursor costs no screen grab, so a change of the pixel under it goes unnoticed
    // until it moves.
    if (globalPos == lastGlobalPos)
        return;
    lastGlobalPos = globalPos;
    // Moves over the dialog arrive as mouse events.
    const QPoint pos = q->mapFromGlobal(globalPos);
    // The position is in the dialog's coordinates, as is the field's geometry, because the field
    // is a direct child.
    if (!q->rect().contains(pos)) {
        cp->setCrossVisible(!cp->geometry().contains(pos));
        updateColorPicking(globalPos);
    }
}

void QColorDialogPrivate::updateColorPicking(const QPoint &globalPos)
{
    // A failed grab leaves the colour as it was.
    const QColor color = tvc::platform::screenColorAt(globalPos);
    if (color.isValid())
        setCurrentColor(color, ShowColor);
    updateColorLabelText(globalPos);
}

void QColorDialogPrivate::updateColorLabelText(const QPoint &globalPos)
{
    lblScreenColorInfo->setText(
        QColorDialog::tr("Cursor at %1, %2\nPress ESC to cancel").arg(globalPos.x()).arg(globalPos.y()));
}

bool QColorDialogPrivate::isColorPicking() const
{
    // The running timer is the mark of the picking mode. The null check covers the time before
    // init() has created it.
    return updateTimer && updateTimer->isActive();
}

// Reverses the steps of _q_pickScreenColor() and leaves the colour alone: the caller sets the
// picked or the earlier one. The cross is shown again because the last move may have hidden it.
void QColorDialogPrivate::releaseColorPicking()
{
    Q_Q(QColorDialog);
    cp->setCrossVisible(true);
    q->removeEventFilter(colorPickingEventFilter);
    q->releaseMouse();
    q->releaseKeyboard();
    updateTimer->stop();
    q->setMouseTracking(false);
    lblScreenColorInfo->setText(QStringLiteral("\n"));
    addCusBt->setDisabled(false);
    buttons->setDisabled(false);
    screenColorPickerButton->setDisabled(false);
}

bool QColorDialogPrivate::handleColorPickingMouseMove(QMouseEvent *event)
{
    // The cross would otherwise be part of what is grabbed over the field.
    cp->setCrossVisible(!cp->geometry().contains(event->pos()));
    // Uses the event's own position, which may already differ from where the cursor is now.
    updateColorPicking(event->globalPos());
    return true;
}

// Ends picking at the release point. This last sample also selects a matching cell, which the
// samples during moves do not; if it fails, the last colour shown stays.
bool QColorDialogPrivate::handleColorPickingMouseButtonRelease(QMouseEvent *event)
{
    const QColor color = tvc::platform::screenColorAt(event->globalPos());
    if (color.isValid())
        setCurrentColor(color);
    releaseColorPicking();
    return true;
}

bool QColorDialogPrivate::handleColorPickingKeyPress(QKeyEvent *event)
{
#if QT_CONFIG(shortcut)
    if (event->matches(QKeySequence::Cancel)) {
        releaseColorPicking();
        // Back to the colour before picking, alpha included.
        setCurrentColor(QColor::fromRgba(beforeScreenColorPicking));
    } else
#endif
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A key event carries no cursor position, so the cursor is asked for it. The sample is
        // taken before the mode ends.
        const QColor color = tvc::platform::screenColorAt(QCursor::pos());
        if (color.isValid())
            setCurrentColor(color);
        releaseColorPicking();
    }
    // Other keys do nothing but are accepted too, so that Qt does not pass them on to a parent
    // widget.
    event->accept();
    return true;
}

// ---- QColorDialog ----

QColorDialog::QColorDialog(QWidget *parent)
    : QColorDialog(QColor(Qt::white), parent)
{
}

// QDialog's protected constructor takes ownership of the private object. Its init() has to wait
// for the body, since it uses the dialog as parent and signal target.
QColorDialog::QColorDialog(const QColor &initial, QWidget *parent)
    : QDialog(*new QColorDialogPrivate, parent)
{
    Q_D(QColorDialog);
    d->init(initial);
}

QColorDialog::~QColorDialog() = default;

void QColorDialog::setCurrentColor(const QColor &color)
{
    Q_D(QColorDialog);
    d->setCurrentColor(color);
}

QColor QColorDialog::currentColor() const
{
    Q_D(const QColorDialog);
    return d->currentQColor();
}

QColor QColorDialog::selectedColor() const
{
    Q_D(const QColorDialog);
    // Invalid until the dialog is accepted, and again after a rejection or a new show.
    return d->selectedQColor;
}

void QColorDialog::setOption(ColorDialogOption option, bool on)
{
    const ColorDialogOptions previous = options();
    // Goes through setOptions() so that buttons and alpha editor follow. With alpha (1) and no
    // buttons (2) set, the flags are 3; switching alpha off leaves 2.
    setOptions(on ? (previous | option) : (previous & ~ColorDialogOptions(option)));
}

bool QColorDialog::testOption(ColorDialogOption option) const
{
    Q_D(const QColorDialog);
    // The cast keeps the number, so both enumerations must give an option the same value.
    return d->options->testOption(static_cast<QColorDialogOptions::ColorDialogOption>(option));
}

void QColorDialog::setOptions(ColorDialogOptions options)
{
    Q_D(QColorDialog);
    // Unchanged flags return early and leave the buttons and the alpha editor untouched.
    if (this->options() == options)
        return;
    d->options->setOptions(QColorDialogOptions::ColorDialogOptions(int(options)));
    d->buttons->setVisible(!(options & NoButtons));
    d->cs->showAlpha(options & ShowAlphaChannel);
}

QColorDialog::ColorDialogOptions QColorDialog::options() const
{
    Q_D(const QColorDialog);
    return ColorDialogOptions(int(d->options->options()));
}

void QColorDialog::open(QObject *receiver, const char *member)
{
    Q_D(QColorDialog);
    // Connected for one run only: done() removes the connection, so a second open() does not call
    // the member twice.
    connect(this, SIGNAL(colorSelected(QColor)), receiver, member);
    d->receiverToDisconnectOnClose = receiver;
    d->memberToDisconnectOnClose = member;
    QDialog::open();
}

void QColorDialog::setVisible(bool visible)
{
    // Nothing to do when already shown or hidden on purpose.
    if (visible) {
        // Both attributes are needed: a dialog not yet shown or hidden explicitly must go on,
        // whatever its hidden state.
        if (testAttribute(Qt::WA_WState_ExplicitShowHide) && !testAttribute(Qt::WA_WState_Hidden))
            return;
    } else if (testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden)) {
        return;
    }
    Q_D(QColorDialog);
    if (visible) {
        // Drops the result of an earlier run, so that selectedColor() cannot return it while the
        // dialog is open again.
        d->selectedQColor = QColor();
    } else if (d->isColorPicking()) {
        // A hidden dialog must not keep the pointer and keyboard grabbed: picking is cancelled.
        d->releaseColorPicking();
        d->setCurrentColor(QColor::fromRgba(d->beforeScreenColorPicking));
    }
    QDialog::setVisible(visible);
}

QColor QColorDialog::getColor(const QColor &initial, QWidget *parent, const QString &title,
                              ColorDialogOptions options)
{
    QColorDialog dialog(parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setOptions(options);
    dialog.setCurrentColor(initial);
    // The return code is not needed: a rejected dialog leaves the selected colour invalid, so
    // callers tell a cancel by isValid().
    dialog.exec();
    return dialog.selectedColor();
}

int QColorDialog::customCount()
{
    return QColorDialogOptions::customColorCount();
}

QColor QColorDialog::customColor(int index)
{
    // This QColor constructor ignores alpha, so the result is opaque even if the entry was stored
    // with a lower alpha.
    return QColor(QColorDialogOptions::customColor(index));
}

void QColorDialog::setCustomColor(int index, QColor color)
{
    QColorDialogOptions::setCustomColor(index, color.rgba());
}

QColor QColorDialog::standardColor(int index)
{
    return QColor(QColorDialogOptions::standardColor(index));
}

void QColorDialog::setStandardColor(int index, QColor color)
{
    QColorDialogOptions::setStandardColor(index, color.rgba());
}

void QColorDialog::changeEvent(QEvent *event)
{
    Q_D(QColorDialog);
    if (event->type() == QEvent::LanguageChange)
        d->retranslateStrings();
    // The base class gets the event in every case, language changes included.
    QDialog::changeEvent(event);
}

void QColorDialog::done(int result)
{
    Q_D(QColorDialog);
    if (result == Accepted) {
        // Stored before the signal, so that a connected slot already reads the new value from
        // selectedColor(). The signal comes while the dialog is still open, as the base class ends
        // it below.
        d->selectedQColor = d->currentQColor();
        emit colorSelected(d->selectedQColor);
    } else {
        d->selectedQColor = QColor();
    }
    QDialog::done(result);
    // Null when open() was called without a receiver or the receiver is gone; Qt has then already
    // dropped its connection.
    if (d->receiverToDisconnectOnClose) {
        disconnect(this, SIGNAL(colorSelected(QColor)), d->receiverToDisconnectOnClose,
                   d->memberToDisconnectOnClose);
        d->receiverToDisconnectOnClose = nullptr;
    }
    d->memberToDisconnectOnClose.clear();
}
