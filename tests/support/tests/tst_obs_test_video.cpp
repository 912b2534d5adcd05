// The tests' libobs helpers: a test whose libobs start failed still runs its clean-up.
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include <QtTest>

class TstObsTestVideo : public QObject {
    Q_OBJECT
private slots:
    void shutdownWithoutAStartReturns()
    {
        QVERIFY(!obs_initialized());
        tvc::test::shutdownObs();
        QVERIFY(!obs_initialized());
    }
};

TVC_TEST_GUILESS_MAIN(TstObsTestVideo)
#include "tst_obs_test_video.moc"
