#pragma once
// Qt's wizard in the library's frameless, DPI-scaled dialog frame: the wizard's interface
// forwarded, its signals re-emitted, and its ending, page validation and choice of the next page
// turned into virtual operations of the view.

#include "libdpiscale_global.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWizard>

class QAbstractButton;
class QWizardPage;
class TVCWizardImpl;

class LIBDPISCALE_API TVCWizardView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCWizardView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCWizardView() override;

    QWizard *wizard() const;

    int addPage(QWizardPage *page);
    void setPage(int id, QWizardPage *page);
    void removePage(int id);
    QWizardPage *page(int id) const;
    QList<int> pageIds() const;
    int currentId() const;
    QWizardPage *currentPage() const;
    bool hasVisitedPage(int id) const;
    QList<int> visitedPages() const;
    void setStartId(int id);
    int startId() const;
    QVariant field(const QString &name) const;
    void setField(const QString &name, const QVariant &value);
    void setDefaultProperty(const char *className, const char *property, const char *changedSignal);
    void setButton(QWizard::WizardButton which, QAbstractButton *button);
    QAbstractButton *button(QWizard::WizardButton which) const;
    void setButtonText(QWizard::WizardButton which, const QString &text);
    QString buttonText(QWizard::WizardButton which) const;
    void setButtonLayout(const QList<QWizard::WizardButton> &layout);
    void setOption(QWizard::WizardOption option, bool on = true);
    void setOptions(QWizard::WizardOptions options);
    QWizard::WizardOptions options() const;
    bool testOption(QWizard::WizardOption option) const;
    void setWizardStyle(QWizard::WizardStyle style);
    QWizard::WizardStyle wizardStyle() const;
    void setTitleFormat(Qt::TextFormat format);
    Qt::TextFormat titleFormat() const;
    void setSubTitleFormat(Qt::TextFormat format);
    Qt::TextFormat subTitleFormat() const;
    void setPixmap(QWizard::WizardPixmap which, const QPixmap &pixmap);
    QPixmap pixmap(QWizard::WizardPixmap which) const;
    void setSideWidget(QWidget *widget);
    QWidget *sideWidget() const;

    // Qt's default page flow; derived views override these and call them for the default.
    virtual bool validateCurrentPage();
    virtual int nextId() const;

public slots:
    void back();
    void next();
    void restart();

signals:
    void currentIdChanged(int id);
    void helpRequested();
    void customButtonClicked(int which);
    void pageAdded(int id);
    void pageRemoved(int id);

protected:
    // Ends the wizard, then the frame; a Finish that the current page refuses ends neither.
    void done(int result) override;

private:
    friend class TVCWizardImpl;

    TVCWizardImpl *m_wizard;
};
