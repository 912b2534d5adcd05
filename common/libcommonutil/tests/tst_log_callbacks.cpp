/*
 * Checks the four log callbacks through their getters and set_log_cbs: the getters first give
 * callable defaults, then the functions a host installs, and a null argument brings back the
 * default of its own level.
 */
#include "TestEnvironment.h"

#include <log-callbacks.h>

namespace {

// Counts calls of the counting function alone, so the defaults called first leave it at 0 and the
// one call through the info callback makes it 1.
int g_calls = 0;

void counting(bool, const char *, const char *, int, int, const char *, ...)
{
    ++g_calls;
}

} // namespace

class TestLogCallbacks : public QObject {
    Q_OBJECT

private slots:
    // Until a host sets them, every level has a callable function that does nothing; a null
    // argument puts that function back.
    void defaultsAndReset()
    {
        // Read before the test sets anything, because the later comparisons need these pointers to
        // recognise a restored default.
        const tvc::log_cb_t defaults[] = {tvc::log_error_cb(), tvc::log_warn_cb(), tvc::log_info_cb(),
                                          tvc::log_debug_cb()};
        for (tvc::log_cb_t cb : defaults) {
            QVERIFY(cb);
            cb(false, "module", __FILE__, __LINE__, 1, "text %d", 1);
        }

        tvc::set_log_cbs(&counting, nullptr, &counting, &counting);
        QVERIFY(tvc::log_error_cb() == &counting);
        QVERIFY(tvc::log_warn_cb() == defaults[1]);
        QVERIFY(tvc::log_info_cb() == &counting);
        QVERIFY(tvc::log_debug_cb() == &counting);
        tvc::log_info_cb()(false, "module", __FILE__, __LINE__, 0, "text");
        QCOMPARE(g_calls, 1);

        tvc::set_log_cbs(nullptr, nullptr, nullptr, nullptr);
        QVERIFY(tvc::log_error_cb() == defaults[0]);
        QVERIFY(tvc::log_info_cb() == defaults[2]);
        QVERIFY(tvc::log_debug_cb() == defaults[3]);
    }
};

TVC_TEST_GUILESS_MAIN(TestLogCallbacks)

#include "tst_log_callbacks.moc"
