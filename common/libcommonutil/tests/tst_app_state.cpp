// The application flags, the main-thread queries, the recursive mutex and the modal view stack.

#include "TestEnvironment.h"

#include "ICloseWidget.h"
#include "app-state.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <thread>

namespace {

// Seen by main() before the application object exists.
bool g_mainThreadBeforeApp = true;
bool g_currentMainThreadBeforeApp = true;

// Records the order in which the stack closes dialogs.
QStringList g_closed;

class ClosableDialog : public QDialog, public tvc::ICloseWidget {
public:
    explicit ClosableDialog(const QString &name, QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(name);
    }
    void closeNoButton() override
    {
        g_closed << objectName();
        reject();
    }
};

} // namespace

class TestAppState : public QObject {
    Q_OBJECT

private slots:
    void init();

    void flagsDefaultFalseAndSet();
    void mainThread();
    void globalMutexIsRecursive();

    void deletedDialogKeepsStackUntilNotify();
    void doublePushSinglePop();
    void popOfUnpushedOrDeadLeavesStack();
    void menuAloneIsNoModalView();
    void notifyClosesNewestFirstAndUnparents();
    void notifyUnparentsMenus();
};

void TestAppState::init()
{
    tvc_notify_close_modal_views();
    g_closed.clear();
}

void TestAppState::flagsDefaultFalseAndSet()
{
    QVERIFY(!tvc_get_app_exiting());
    QVERIFY(!tvc_is_main_window_closing());
    QVERIFY(!tvc_is_main_window_destroyed());

    tvc_set_main_window_closing(true);
    QVERIFY(tvc_is_main_window_closing());
    QVERIFY(!tvc_get_app_exiting());
    QVERIFY(!tvc_is_main_window_destroyed());
    tvc_set_main_window_closing(false);
    QVERIFY(!tvc_is_main_window_closing());

    // Set from another thread, read here.
    std::thread([] {
        tvc_set_app_exiting(true);
        tvc_set_main_window_destroyed(true);
    }).join();
    QVERIFY(tvc_get_app_exiting());
    QVERIFY(tvc_is_main_window_destroyed());
    tvc_set_app_exiting(false);
    tvc_set_main_window_destroyed(false);
    QVERIFY(!tvc_get_app_exiting());
    QVERIFY(!tvc_is_main_window_destroyed());
}

void TestAppState::mainThread()
{
    QVERIFY(!g_mainThreadBeforeApp);
    QVERIFY(!g_currentMainThreadBeforeApp);

    QVERIFY(tvc_is_main_thread(QThread::currentThread()));
    QVERIFY(tvc_current_is_main_thread());
    QVERIFY(!tvc_is_main_thread(nullptr));

    bool otherIsMain = true;
    bool otherCurrentIsMain = true;
    QThread *mainThread = QThread::currentThread();
    std::thread([&] {
        otherIsMain = tvc_is_main_thread(QThread::currentThread());
        otherCurrentIsMain = tvc_current_is_main_thread();
    }).join();
    QVERIFY(!otherIsMain);
    QVERIFY(!otherCurrentIsMain);
    QVERIFY(tvc_is_main_thread(mainThread));
}

void TestAppState::globalMutexIsRecursive()
{
    std::recursive_mutex &mutex = tvc_global_mutex();
    QCOMPARE(&tvc_global_mutex(), &mutex);
    std::lock_guard<std::recursive_mutex> outer(mutex);
    QVERIFY(mutex.try_lock());
    mutex.unlock();

    bool lockedElsewhere = true;
    std::thread([&] {
        lockedElsewhere = tvc_global_mutex().try_lock();
        if (lockedElsewhere)
            tvc_global_mutex().unlock();
    }).join();
    QVERIFY(!lockedElsewhere);
}

void TestAppState::deletedDialogKeepsStackUntilNotify()
{
    QVERIFY(!tvc_has_modal_view());
    auto *dialog = new QDialog;
    tvc_push_modal_view(dialog);
    QVERIFY(tvc_has_modal_view());
    delete dialog;
    tvc_pop_modal_view(dialog); // gone: the pop changes nothing, the empty entry stays
    QVERIFY(tvc_has_modal_view());
    tvc_notify_close_modal_views();
    QVERIFY(!tvc_has_modal_view());
}

void TestAppState::doublePushSinglePop()
{
    QDialog dialog;
    tvc_push_modal_view(&dialog);
    tvc_push_modal_view(&dialog);
    tvc_pop_modal_view(&dialog);
    QVERIFY(!tvc_has_modal_view());
}

void TestAppState::popOfUnpushedOrDeadLeavesStack()
{
    QDialog kept;
    QDialog other;
    tvc_push_modal_view(&kept);
    tvc_pop_modal_view(&other);
    tvc_pop_modal_view(static_cast<QDialog *>(nullptr));
    QVERIFY(tvc_has_modal_view());

    // The gone entry stays when a live one is popped; the live one leaves.
    auto *gone = new QDialog;
    tvc_push_modal_view(gone);
    delete gone;
    tvc_pop_modal_view(&kept);
    QVERIFY(tvc_has_modal_view());
}

void TestAppState::menuAloneIsNoModalView()
{
    QMenu menu;
    tvc_push_modal_view(&menu);
    QVERIFY(!tvc_has_modal_view());
    tvc_pop_modal_view(&menu);
    QVERIFY(!tvc_has_modal_view());
}

void TestAppState::notifyClosesNewestFirstAndUnparents()
{
    QWidget owner;
    auto *first = new ClosableDialog("first", &owner);
    auto *plain = new QDialog(&owner);
    auto *second = new ClosableDialog("second", &owner);
    auto *gone = new ClosableDialog("gone", &owner);
    QPointer<QDialog> firstGuard(first), plainGuard(plain), secondGuard(second);

    tvc_push_modal_view(first);
    tvc_push_modal_view(plain);
    tvc_push_modal_view(second);
    tvc_push_modal_view(gone);
    delete gone;

    tvc_notify_close_modal_views();
    QVERIFY(!tvc_has_modal_view());
    QCOMPARE(g_closed, QStringList({"second", "first"}));
    QVERIFY(firstGuard && plainGuard && secondGuard);
    QCOMPARE(first->parentWidget(), nullptr);
    QCOMPARE(plain->parentWidget(), nullptr); // no ICloseWidget: only unparented
    QCOMPARE(second->parentWidget(), nullptr);
    QCOMPARE(first->result(), int(QDialog::Rejected));

    // Unparented, so no longer deleted with the owner.
    delete first;
    delete plain;
    delete second;
}

void TestAppState::notifyUnparentsMenus()
{
    QWidget owner;
    auto *menu = new QMenu(&owner);
    auto *gone = new QMenu(&owner);
    auto *dialog = new ClosableDialog("dialog", &owner);
    tvc_push_modal_view(menu);
    tvc_push_modal_view(gone);
    tvc_push_modal_view(dialog);
    delete gone;

    tvc_notify_close_modal_views();
    QCOMPARE(menu->parentWidget(), nullptr);
    QCOMPARE(dialog->parentWidget(), nullptr);
    QCOMPARE(g_closed, QStringList({"dialog"}));
    delete menu;
    delete dialog;
}

// Own entry, so the main-thread queries can be asked before the application object exists.
int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    g_mainThreadBeforeApp = tvc_is_main_thread(QThread::currentThread());
    g_currentMainThreadBeforeApp = tvc_current_is_main_thread();
    QApplication app(argc, argv);
    TestAppState tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_app_state.moc"
