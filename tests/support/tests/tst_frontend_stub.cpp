// The frontend stub of the plug-in tests: it stops answering for the frontend once it is gone.
#include "FrontendStub.h"
#include "TestEnvironment.h"

#include <QtTest>

class tst_frontend_stub : public QObject {
    Q_OBJECT

private slots:
    void goneStubIsNoLongerTheFrontend()
    {
        {
            tvc::test::FrontendStub stub;
            tvc_frontend_set_callbacks_internal(&stub);
            QVERIFY(tvc_frontend_get_callbacks() == &stub);
        }
        QVERIFY(!tvc_frontend_get_callbacks());
        // What runs after it (an application's post routines) reaches no frontend.
        obs_frontend_remove_event_callback([](obs_frontend_event, void *) {}, nullptr);

        // A stub that is not the frontend leaves the one that is.
        tvc::test::FrontendStub current;
        tvc_frontend_set_callbacks_internal(&current);
        { tvc::test::FrontendStub other; }
        QVERIFY(tvc_frontend_get_callbacks() == &current);
        tvc_frontend_set_callbacks_internal(nullptr);
    }
};

TVC_TEST_GUILESS_MAIN(tst_frontend_stub)

#include "tst_frontend_stub.moc"
