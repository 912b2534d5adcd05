// The application object's end: whatever runs in its destruction sees the program exiting, as it
// does after the exit sequence, also where the program ends without that sequence.
#include "TVCApp.h"
#include "TestEnvironment.h"
#include "app-state.h"

#include <QDir>
#include <QTest>

class tst_app_end : public QObject {
    Q_OBJECT

private slots:
    void destructionSeesTheProgramExiting()
    {
        tvc_set_app_exiting(false);
        int argc = 1;
        char name[] = "tst_app_end";
        char *argv[] = {name, nullptr};
        bool exitingWhileDestroyed = false;
        {
            TVCApp app(argc, argv, nullptr);
            QVERIFY(!tvc_get_app_exiting());
            auto *child = new QObject(&app);
            connect(child, &QObject::destroyed, [&] { exitingWhileDestroyed = tvc_get_app_exiting(); });
        }
        QVERIFY(exitingWhileDestroyed);
        tvc_set_app_exiting(false);
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    tst_app_end tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_app_end.moc"
