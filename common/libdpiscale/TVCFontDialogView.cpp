#include "TVCFontDialogView.h"

#include "TVCComboBoxListView.h"
#include "TVCDialogButtonBox.h"
#include "TVCThemeManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QVBoxLayout>

// Qt's font dialog as a plain child widget of the view's content; ending it ends the view. No
// meta-object of its own, so style sheets and translations still see "QFontDialog".
class TVCFontDialogImpl : public QFontDialog {
public:
    TVCFontDialogImpl(TVCFontDialogView *view, const QFont &initial, QWidget *parent)
        : QFontDialog(initial, parent), m_view(view)
    {
        setWindowFlags(Qt::Widget);
        // A platform dialog would open a window of its own and leave this widget empty.
        setOption(QFontDialog::DontUseNativeDialog, true);

        if (auto *box = findChild<QDialogButtonBox *>())
            TVCDialogButtonBox::updateStandardButtonsStyle(box);
        for (QComboBox *combo : findChildren<QComboBox *>())
            combo->setView(new TVCComboBoxListView);
        // The view's DPI handling scales this like every spacing of the view.
        for (QVBoxLayout *layout : findChildren<QVBoxLayout *>())
            layout->setSpacing(10);
    }

protected:
    void done(int result) override
    {
        QFontDialog::done(result);
        m_view->done(result);
    }

private:
    TVCFontDialogView *m_view;
};

TVCFontDialogView::TVCFontDialogView(const QFont &initial, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    const QMetaEnum sheets = QMetaEnum::fromType<TVCThemeManager::CssIndex>();
    dpiHelper.setCss(this, {QByteArray(sheets.valueToKey(TVCThemeManager::QFontDialog)),
                            QByteArray(sheets.valueToKey(TVCThemeManager::TVCFontDialogView))});
    dpiHelper.setInitSize(this, QSize(630, 638));

    m_fontDialog = new TVCFontDialogImpl(this, initial, content());

    auto *layout = new QHBoxLayout(content());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fontDialog);

    connect(m_fontDialog, &QFontDialog::currentFontChanged, this, &TVCFontDialogView::currentFontChanged);
    connect(m_fontDialog, &QFontDialog::fontSelected, this, &TVCFontDialogView::fontSelected);
}

TVCFontDialogView::TVCFontDialogView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCFontDialogView(parent ? parent->font() : QFont(), parent, dpiHelper)
{
}

TVCFontDialogView::~TVCFontDialogView() = default;

QFontDialog *TVCFontDialogView::fontDialog() const
{
    return m_fontDialog;
}

QFont TVCFontDialogView::currentFont() const
{
    return m_fontDialog->currentFont();
}

void TVCFontDialogView::setCurrentFont(const QFont &font)
{
    m_fontDialog->setCurrentFont(font);
}

QFont TVCFontDialogView::selectedFont() const
{
    return m_fontDialog->selectedFont();
}

QFontDialog::FontDialogOptions TVCFontDialogView::options() const
{
    return m_fontDialog->options();
}

void TVCFontDialogView::setOption(QFontDialog::FontDialogOption option, bool on)
{
    m_fontDialog->setOption(option, on || option == QFontDialog::DontUseNativeDialog);
}

void TVCFontDialogView::setOptions(QFontDialog::FontDialogOptions options)
{
    m_fontDialog->setOptions(options | QFontDialog::DontUseNativeDialog);
}

bool TVCFontDialogView::testOption(QFontDialog::FontDialogOption option) const
{
    return m_fontDialog->testOption(option);
}

QFont TVCFontDialogView::getFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title,
                                 QFontDialog::FontDialogOptions options)
{
    TVCFontDialogView view(initial, parent, TVCDpiHelper());
    view.setOptions(options);
    if (!title.isEmpty())
        view.setWindowTitle(title);

    const int result = view.exec();
    const bool accepted = result != 0 || options.testFlag(QFontDialog::NoButtons);
    if (ok)
        *ok = accepted;
    if (!accepted)
        return initial;
    // Without buttons the inner dialog never accepts, so its selected font was never set: the
    // font on screen is the choice.
    return result != 0 ? view.selectedFont() : view.currentFont();
}

QFont TVCFontDialogView::getFont(bool *ok, QWidget *parent)
{
    return getFont(ok, QFont(), parent, QString(), QFontDialog::FontDialogOptions());
}

void TVCFontDialogView::setVisible(bool visible)
{
    // The inner dialog hid itself when it ended; it comes back with the view.
    m_fontDialog->setVisible(visible);
    QDialog::setVisible(visible);
}

void TVCFontDialogView::showEvent(QShowEvent *event)
{
    moveToCenter();
    TVCDialogView::showEvent(event);
}

void TVCFontDialogView::done(int result)
{
    TVCDialogView::done(result);
}
