/*
 * Puts a QWizard inside a dialog view and makes the two act as one. Most calls on the view go
 * straight to the inner wizard, and the wizard's signals are passed on as the view's own. The
 * virtuals run the other way: QWizard calls the inner class, which asks the view, so a view
 * subclass can override them, and the view's defaults return to QWizard through the base forms.
 * Ending follows the same loop, and the frame closes only after the inner wizard has finished.
 */
#include "TVCWizardView.h"

#include "TVCWizard.h"

#include <QHBoxLayout>

// The inner wizard, a plain child widget of the view's content. No meta-object of its own, so
// style sheets and translations see "QWizard"; its customisation points go to the view.
class TVCWizardImpl : public QWizard, public TVCWizard {
public:
    // QWizard is a QDialog and would be a separate window even with a parent. Setting the flags to
    // Qt::Widget makes it an embedded child that a layout can place.
    TVCWizardImpl(TVCWizardView *view, QWidget *parent, TVCDpiHelper dpiHelper)
        : QWizard(parent), m_view(view)
    {
        Q_UNUSED(dpiHelper)
        setWindowFlags(Qt::Widget);
    }

    // QDialog's accept() and reject() both end in done(), so Finish, Cancel and Escape all pass
    // through the view here.
    void done(int result) override { m_view->done(result); }
    bool validateCurrentPage() override { return m_view->validateCurrentPage(); }
    int nextId() const override { return m_view->nextId(); }

    TVCWizardView *wizardView() const override { return m_view; }

    // The base forms, for the view's defaults.
    void baseDone(int result) { QWizard::done(result); }
    // The qualified call skips virtual dispatch. Without it the view's default would call the
    // override above, which calls the view again, without end.
    bool baseValidateCurrentPage() { return QWizard::validateCurrentPage(); }
    int baseNextId() const { return QWizard::nextId(); }

private:
    // Not owned; the view is the outer object and has to outlive any call the wizard makes through
    // this pointer.
    TVCWizardView *m_view;
};

TVCWizardView::TVCWizardView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    // Parented to the content widget, which deletes it, so the destructor has nothing to release.
    m_wizard = new TVCWizardImpl(this, content(), dpiHelper);

    auto *layout = new QHBoxLayout(content());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wizard);

    connect(m_wizard, &QWizard::currentIdChanged, this, &TVCWizardView::currentIdChanged);
    connect(m_wizard, &QWizard::helpRequested, this, &TVCWizardView::helpRequested);
    connect(m_wizard, &QWizard::customButtonClicked, this, &TVCWizardView::customButtonClicked);
    connect(m_wizard, &QWizard::pageAdded, this, &TVCWizardView::pageAdded);
    connect(m_wizard, &QWizard::pageRemoved, this, &TVCWizardView::pageRemoved);

    // The ended wizard hid itself; a view shown again brings it back, and QWizard then starts
    // over from its start page.
    connect(this, &TVCDialogView::shown, this, [this]() {
        // Qt does not show an explicitly hidden child along with its parent, hence the separate
        // show(). isHidden() looks at the wizard's own state, whereas isVisible() also depends on
        // its ancestors.
        if (m_wizard->isHidden())
            m_wizard->show();
    });
}

TVCWizardView::~TVCWizardView() = default;

// Calls made through this pointer still dispatch virtually, so wizard()->done() and
// wizard()->nextId() reach the view's versions.
QWizard *TVCWizardView::wizard() const
{
    return m_wizard;
}

// The returned id is larger than every id in use: with pages 0, 1 and 7 the new page gets 8.
int TVCWizardView::addPage(QWizardPage *page)
{
    return m_wizard->addPage(page);
}

void TVCWizardView::setPage(int id, QWizardPage *page)
{
    // QWizard refuses a null page, the id -1 and an id already taken, with a warning and no
    // change.
    m_wizard->setPage(id, page);
}

void TVCWizardView::removePage(int id)
{
    // The page leaves the wizard but is not deleted. Removing it can also change the start id.
    m_wizard->removePage(id);
}

QWizardPage *TVCWizardView::page(int id) const
{
    return m_wizard->page(id);
}

QList<int> TVCWizardView::pageIds() const
{
    return m_wizard->pageIds();
}

int TVCWizardView::currentId() const
{
    // Gives -1 while there is no current page.
    return m_wizard->currentId();
}

QWizardPage *TVCWizardView::currentPage() const
{
    return m_wizard->currentPage();
}

bool TVCWizardView::hasVisitedPage(int id) const
{
    return m_wizard->hasVisitedPage(id);
}

QList<int> TVCWizardView::visitedPages() const
{
    return m_wizard->visitedIds();
}

void TVCWizardView::setStartId(int id)
{
    m_wizard->setStartId(id);
}

int TVCWizardView::startId() const
{
    return m_wizard->startId();
}

QVariant TVCWizardView::field(const QString &name) const
{
    // A name that no page registered gives an invalid QVariant and a warning.
    return m_wizard->field(name);
}

void TVCWizardView::setField(const QString &name, const QVariant &value)
{
    m_wizard->setField(name, value);
}

void TVCWizardView::setDefaultProperty(const char *className, const char *property,
                                       const char *changedSignal)
{
    m_wizard->setDefaultProperty(className, property, changedSignal);
}

void TVCWizardView::setButton(QWizard::WizardButton which, QAbstractButton *button)
{
    m_wizard->setButton(which, button);
}

QAbstractButton *TVCWizardView::button(QWizard::WizardButton which) const
{
    return m_wizard->button(which);
}

void TVCWizardView::setButtonText(QWizard::WizardButton which, const QString &text)
{
    m_wizard->setButtonText(which, text);
}

QString TVCWizardView::buttonText(QWizard::WizardButton which) const
{
    return m_wizard->buttonText(which);
}

void TVCWizardView::setButtonLayout(const QList<QWizard::WizardButton> &layout)
{
    m_wizard->setButtonLayout(layout);
}

void TVCWizardView::setOption(QWizard::WizardOption option, bool on)
{
    m_wizard->setOption(option, on);
}

void TVCWizardView::setOptions(QWizard::WizardOptions options)
{
    m_wizard->setOptions(options);
}

QWizard::WizardOptions TVCWizardView::options() const
{
    return m_wizard->options();
}

bool TVCWizardView::testOption(QWizard::WizardOption option) const
{
    return m_wizard->testOption(option);
}

void TVCWizardView::setWizardStyle(QWizard::WizardStyle style)
{
    m_wizard->setWizardStyle(style);
}

QWizard::WizardStyle TVCWizardView::wizardStyle() const
{
    return m_wizard->wizardStyle();
}

void TVCWizardView::setTitleFormat(Qt::TextFormat format)
{
    m_wizard->setTitleFormat(format);
}

Qt::TextFormat TVCWizardView::titleFormat() const
{
    return m_wizard->titleFormat();
}

void TVCWizardView::setSubTitleFormat(Qt::TextFormat format)
{
    m_wizard->setSubTitleFormat(format);
}

Qt::TextFormat TVCWizardView::subTitleFormat() const
{
    return m_wizard->subTitleFormat();
}

void TVCWizardView::setPixmap(QWizard::WizardPixmap which, const QPixmap &pixmap)
{
    m_wizard->setPixmap(which, pixmap);
}

QPixmap TVCWizardView::pixmap(QWizard::WizardPixmap which) const
{
    return m_wizard->pixmap(which);
}

void TVCWizardView::setSideWidget(QWidget *widget)
{
    m_wizard->setSideWidget(widget);
}

QWidget *TVCWizardView::sideWidget() const
{
    return m_wizard->sideWidget();
}

// An override runs on Next and also on an accepting done(). Returning false keeps the user on the
// current page in both cases.
bool TVCWizardView::validateCurrentPage()
{
    return m_wizard->baseValidateCurrentPage();
}

// The default asks the current page. A result of -1 means that no page follows, which makes the
// current one final.
int TVCWizardView::nextId() const
{
    return m_wizard->baseNextId();
}

void TVCWizardView::back()
{
    m_wizard->back();
}

void TVCWizardView::next()
{
    m_wizard->next();
}

void TVCWizardView::restart()
{
    m_wizard->restart();
}

// Example: done(Accepted) on a page that fails validation leaves finished false and the view open,
// while done(Rejected) skips validation and closes both.
void TVCWizardView::done(int result)
{
    // QWizard::done returns without finishing when the current page does not validate; only a
    // wizard that did finish ends the frame.
    bool finished = false;
    // Both objects live in the same thread, so the lambda runs inside baseDone() and the flag is
    // up to date when it returns.
    const QMetaObject::Connection watch =
        connect(m_wizard, &QDialog::finished, this, [&finished]() { finished = true; });
    m_wizard->baseDone(result);
    // The lambda holds a reference to a local variable, so the connection must not outlast this
    // call; a later finished() would write to a dead stack slot.
    disconnect(watch);
    if (finished)
        TVCDialogView::done(result);
}
