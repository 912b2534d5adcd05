#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCWizard.h"
#include "TVCWizardView.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizardPage>

#include <functional>

namespace {

// A wizard whose derived view skips page 2 and validates by a switch, as applications do.
class FlowView : public TVCWizardView {
public:
    bool skipSecond = false;
    bool allowed = true;
    int validations = 0;

    FlowView()
    {
        for (int id : {1, 2, 3}) {
            auto *page = new QWizardPage;
            page->setTitle(QString("Page %1").arg(id));
            setPage(id, page);
        }
    }

    using TVCWizardView::done;

protected:
    bool validateCurrentPage() override
    {
        ++validations;
        return allowed && TVCWizardView::validateCurrentPage();
    }

    int nextId() const override
    {
        if (skipSecond && currentId() == 1)
            return 3;
        return TVCWizardView::nextId();
    }
};

// A page with one registered field.
class NamePage : public QWizardPage {
public:
    QLineEdit *edit;

    NamePage() : edit(new QLineEdit(this))
    {
        setLayout(new QVBoxLayout);
        layout()->addWidget(edit);
        registerField("name", edit);
    }

    // As a page finds its view.
    TVCWizardView *view() const
    {
        auto *owner = dynamic_cast<TVCWizard *>(wizard());
        return owner ? owner->wizardView() : nullptr;
    }
};

// Runs f once the next modal loop runs.
void whenModal(const std::function<void()> &f)
{
    QTimer::singleShot(20, f);
}

} // namespace

class TestWizardView : public QObject {
    Q_OBJECT

private slots:
    void init() { tvc::test::useMonitorDpi(); }
    void cleanup() { tvc::platform::setTestMonitors({}); }

    void innerWizardIsAPlainChild()
    {
        TVCWizardView view;
        QWizard *inner = view.wizard();
        QCOMPARE(inner->parentWidget(), view.content());
        QCOMPARE(inner->windowType(), Qt::Widget);
        QCOMPARE(inner->metaObject()->className(), "QWizard");
        QCOMPARE(view.content()->layout()->indexOf(inner), 0);
    }

    void nextIdOfTheViewChoosesThePage_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QList<int>>("visited");
        QTest::newRow("default order") << false << QList<int>{1, 2, 3};
        QTest::newRow("page 2 skipped") << true << QList<int>{1, 3};
    }

    void nextIdOfTheViewChoosesThePage()
    {
        QFETCH(bool, skip);
        QFETCH(QList<int>, visited);
        FlowView view;
        view.skipSecond = skip;
        QSignalSpy changed(&view, &TVCWizardView::currentIdChanged);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QCOMPARE(view.currentId(), 1);
        while (view.currentId() != 3)
            view.wizard()->button(QWizard::NextButton)->click();
        QCOMPARE(view.visitedPages(), visited);
        QCOMPARE(view.hasVisitedPage(2), !skip);
        QList<int> ids;
        for (const QList<QVariant> &args : changed)
            ids << args.at(0).toInt();
        QCOMPARE(ids, visited);

        view.back();
        QCOMPARE(view.currentId(), visited.at(visited.size() - 2));
    }

    void failedValidationKeepsThePage()
    {
        FlowView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        view.allowed = false;
        view.next();
        QCOMPARE(view.currentId(), 1);
        QCOMPARE(view.validations, 1);
        view.allowed = true;
        view.next();
        QCOMPARE(view.currentId(), 2);
    }

    void finishOnARefusingPageKeepsTheViewOpen()
    {
        FlowView view;
        int validationsAtRefusal = 0;
        bool openAfterRefusal = false;
        whenModal([&]() {
            view.next();
            view.next();
            QCOMPARE(view.currentId(), 3);
            view.allowed = false;
            const int before = view.validations;
            view.wizard()->button(QWizard::FinishButton)->click();
            validationsAtRefusal = view.validations - before;
            QTimer::singleShot(50, &view, [&]() {
                openAfterRefusal = view.isVisible() && view.wizard()->isVisible()
                                   && view.currentId() == 3;
                view.allowed = true;
                view.wizard()->button(QWizard::FinishButton)->click();
            });
        });
        QCOMPARE(view.exec(), int(QDialog::Accepted));
        QVERIFY(openAfterRefusal);
        QCOMPARE(validationsAtRefusal, 1); // the page is asked once per Finish
        QCOMPARE(view.wizard()->result(), int(QDialog::Accepted));
    }

    void cancelResetsAndEndsWithZero()
    {
        FlowView view;
        whenModal([&]() {
            view.next();
            view.wizard()->button(QWizard::CancelButton)->click();
        });
        QCOMPARE(view.exec(), int(QDialog::Rejected));
        QVERIFY(!view.isVisible());
        QCOMPARE(view.currentId(), -1); // Qt's reset
        QVERIFY(view.visitedPages().isEmpty());
    }

    void viewOpensAgainWithItsWizard()
    {
        FlowView view;
        whenModal([&]() {
            view.next();
            view.wizard()->button(QWizard::CancelButton)->click();
        });
        QCOMPARE(view.exec(), int(QDialog::Rejected));

        // The ended wizard hid itself; it comes back with the view, started over.
        int startPage = 0;
        bool wizardShown = false;
        whenModal([&]() {
            startPage = view.currentId();
            wizardShown = view.wizard()->isVisible();
            view.done(QDialog::Accepted);
        });
        QCOMPARE(view.exec(), int(QDialog::Accepted));
        QVERIFY(wizardShown);
        QCOMPARE(startPage, 1);
    }

    void pageReachesItsViewThroughTheInterface()
    {
        FlowView view;
        auto *page = new NamePage;
        view.setPage(4, page);
        QCOMPARE(page->view(), &view);
    }

    void signalsAreReemitted()
    {
        TVCWizardView view;
        QSignalSpy added(&view, &TVCWizardView::pageAdded);
        QSignalSpy removed(&view, &TVCWizardView::pageRemoved);
        QSignalSpy help(&view, &TVCWizardView::helpRequested);
        QSignalSpy custom(&view, &TVCWizardView::customButtonClicked);

        const int id = view.addPage(new QWizardPage);
        view.setPage(7, new QWizardPage);
        view.removePage(id);
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.at(1).at(0).toInt(), 7);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), id);

        view.setOptions(QWizard::HaveHelpButton | QWizard::HaveCustomButton1);
        QVERIFY(view.testOption(QWizard::HaveCustomButton1));
        view.button(QWizard::HelpButton)->click();
        view.button(QWizard::CustomButton1)->click();
        QCOMPARE(help.count(), 1);
        QCOMPARE(custom.count(), 1);
        QCOMPARE(custom.at(0).at(0).toInt(), int(QWizard::CustomButton1));
    }

    void fieldsAndTextsReachTheWizard()
    {
        TVCWizardView view;
        auto *page = new NamePage;
        view.addPage(page);
        view.setField("name", "Studio");
        QCOMPARE(page->edit->text(), QString("Studio"));
        QCOMPARE(view.field("name").toString(), QString("Studio"));

        view.setButtonText(QWizard::FinishButton, "Apply settings");
        QCOMPARE(view.buttonText(QWizard::FinishButton), QString("Apply settings"));
        QCOMPARE(view.wizard()->buttonText(QWizard::FinishButton), QString("Apply settings"));
        view.setWizardStyle(QWizard::ClassicStyle);
        QCOMPARE(view.wizard()->wizardStyle(), QWizard::ClassicStyle);
    }
};

TVC_TEST_MAIN(TestWizardView)
#include "tst_wizard_view.moc"
