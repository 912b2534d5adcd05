/*
 * Wraps the library's QColorDialog in a framed view and passes colours, options and signals
 * between the two. The inner dialog is a child of the view's content area and holds all colour
 * state; the view keeps only a pointer to it. Ending the inner dialog ends the view with the same
 * result code, but not the other way round. getColor() runs the whole cycle: build, set options,
 * set the colour, exec, read the selection.
 */
#include "TVCColorDialogView.h"

#include "TVCDialogButtonBox.h"
#include "TVCThemeManager.h"
#include "dpi-qcolordialog_p.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QMetaEnum>

// The library's colour dialog as a plain child widget of the view's content; ending it ends the
// view. No meta-object of its own, so style sheets and translations still see "QColorDialog".
class TVCColorDialogImpl : public QColorDialog {
public:
    TVCColorDialogImpl(TVCColorDialogView *view, const QColor &initial, QWidget *parent)
        : QColorDialog(initial, parent), m_view(view)
    {
        // A QDialog is a top-level window by default, even with a parent. Without this flag it
        // would open as a separate window instead of sitting in the view's layout.
        setWindowFlags(Qt::Widget);
        // Follow the frame's size instead of the dialog's own fixed size.
        if (layout())
            layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        if (auto *box = findChild<QDialogButtonBox *>())
            TVCDialogButtonBox::updateStandardButtonsStyle(box);
    }

protected:
    // The inner dialog goes first so that its selected colour is settled before the view's exec()
    // returns and getColor() reads it.
    void done(int result) override
    {
        QColorDialog::done(result);
        m_view->done(result);
    }

private:
    TVCColorDialogView *m_view;
};

namespace {

// Works by number, so the view's enum values must stay equal to those of QColorDialog:
// ShowAlphaChannel with NoButtons is 1 | 2 = 3 on both sides.
QColorDialog::ColorDialogOptions innerOptions(TVCColorDialogView::ColorDialogOptions options)
{
    return QColorDialog::ColorDialogOptions(int(options));
}

} // namespace

TVCColorDialogView::TVCColorDialogView(const QColor &initial, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    // The enumerator names serve as the sheet names, so renaming one changes the name passed to
    // setCss().
    const QMetaEnum sheets = QMetaEnum::fromType<TVCThemeManager::CssIndex>();
    dpiHelper.setCss(this, {QByteArray(sheets.valueToKey(TVCThemeManager::QColorDialog)),
                            QByteArray(sheets.valueToKey(TVCThemeManager::TVCColorDialogView))});
    dpiHelper.setInitSize(this, QSize(630, 635));

    m_colorDialog = new TVCColorDialogImpl(this, initial, content());

    auto *layout = new QHBoxLayout(content());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_colorDialog);

    connect(m_colorDialog, &QColorDialog::currentColorChanged, this, &TVCColorDialogView::currentColorChanged);
    connect(m_colorDialog, &QColorDialog::colorSelected, this, &TVCColorDialogView::colorSelected);
}

TVCColorDialogView::TVCColorDialogView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCColorDialogView(QColor(Qt::white), parent, dpiHelper)
{
}

TVCColorDialogView::~TVCColorDialogView() = default;

QColorDialog *TVCColorDialogView::colorDialog() const
{
    return m_colorDialog;
}

QColor TVCColorDialogView::currentColor() const
{
    return m_colorDialog->currentColor();
}

void TVCColorDialogView::setCurrentColor(const QColor &color)
{
    m_colorDialog->setCurrentColor(color);
}

QColor TVCColorDialogView::selectedColor() const
{
    return m_colorDialog->selectedColor();
}

TVCColorDialogView::ColorDialogOptions TVCColorDialogView::options() const
{
    return ColorDialogOptions(int(m_colorDialog->options()));
}

void TVCColorDialogView::setOption(ColorDialogOption option, bool on)
{
    m_colorDialog->setOption(static_cast<QColorDialog::ColorDialogOption>(option), on);
}

void TVCColorDialogView::setOptions(ColorDialogOptions options)
{
    m_colorDialog->setOptions(innerOptions(options));
}

bool TVCColorDialogView::testOption(ColorDialogOption option) const
{
    return m_colorDialog->testOption(static_cast<QColorDialog::ColorDialogOption>(option));
}

QColor TVCColorDialogView::getColor(const QColor &initial, QWidget *parent, const QString &title,
                                    ColorDialogOptions options)
{
    TVCColorDialogView view(initial, parent, TVCDpiHelper());
    if (!title.isEmpty())
        view.setWindowTitle(title);
    view.setOptions(options);
    // The alpha editor only counts once ShowAlphaChannel is set; without this a translucent
    // initial colour would come back opaque from an Ok without edits.
    view.setCurrentColor(initial);
    // The return code can be ignored because any ending other than Ok leaves the selected colour
    // invalid.
    view.exec();
    return view.selectedColor();
}

int TVCColorDialogView::customCount()
{
    return QColorDialog::customCount();
}

QColor TVCColorDialogView::customColor(int index)
{
    return QColorDialog::customColor(index);
}

void TVCColorDialogView::setCustomColor(int index, QColor color)
{
    QColorDialog::setCustomColor(index, color);
}

QColor TVCColorDialogView::standardColor(int index)
{
    return QColorDialog::standardColor(index);
}

void TVCColorDialogView::setStandardColor(int index, QColor color)
{
    QColorDialog::setStandardColor(index, color);
}

void TVCColorDialogView::setVisible(bool visible)
{
    // Showing the view is not enough: done() hides the inner dialog explicitly, and Qt does not
    // show such a child again along with its parent. Without this call a reopened view would be
    // empty.
    m_colorDialog->setVisible(visible);
    QDialog::setVisible(visible);
}

void TVCColorDialogView::showEvent(QShowEvent *event)
{
    // Runs at each show event, so a view that was moved and then reopened is positioned anew.
    moveToCenter();
    TVCDialogView::showEvent(event);
}

// Does not call the inner dialog's done(), which itself calls this one; doing so would recurse
// without end.
void TVCColorDialogView::done(int result)
{
    TVCDialogView::done(result);
}
