// The capture watch keeps one record per source: texts cut to fit, enumeration marks counted,
// threads kept and forgotten by kind, and null records ignored.
#include "obs-ext-watch.h"
#include "TestEnvironment.h"

#include <QtTest>

class TestObsExtWatch : public QObject {
    Q_OBJECT
private slots:
    void recordFollowsTheSource()
    {
        // Counting from the present number keeps the test independent of records that already
        // exist.
        const int before = cw_record_count();
        cw_handle_t watch = nullptr;
        cw_create(&watch, 1);
        QVERIFY(watch);
        QCOMPARE(cw_record_count(), before + 1);

        // Longer than the field: 300 characters must come back as CW_TEXT_SIZE - 1, which leaves
        // room for the terminating zero.
        const QByteArray longId(300, 'x');
        cw_update_module_info(watch, longId.constData(), "Camera", "dshow_input_obs");
        // Marks 1, 0, 1: the record keeps the last value, 1, and counts the two that were set, not
        // the zero between them.
        cw_update_enum_mark(watch, 1);
        cw_update_enum_mark(watch, 0);
        cw_update_enum_mark(watch, 1);
        cw_update_thread_id(watch, 11, 1);
        cw_update_thread_id(watch, 33, 3);
        cw_update_thread_id(watch, 44, 4);
        cw_update_thread_id(watch, 99, CW_THREAD_KINDS); // out of range: ignored

        cw_record_t r;
        QVERIFY(cw_get_record(watch, &r));
        QCOMPARE(r.type, 1);
        QCOMPARE(qstrlen(r.device_id), uint(CW_TEXT_SIZE - 1));
        QCOMPARE(QByteArray(r.source_name), QByteArray("Camera"));
        QCOMPARE(QByteArray(r.source_id), QByteArray("dshow_input_obs"));
        QCOMPARE(r.enum_mark, 1);
        QCOMPARE(r.enum_count, 2u);
        QCOMPARE(r.thread_ids[1], 11u);
        QCOMPARE(r.thread_ids[3], 33u);

        // Clears the slot of kind 3 and no other, so the 44 under kind 4 is still there until
        // cw_remove_threads empties them all.
        cw_remove_thread_id_by_type(watch, 3);
        QVERIFY(cw_get_record(watch, &r));
        QCOMPARE(r.thread_ids[3], 0u);
        QCOMPARE(r.thread_ids[4], 44u);
        cw_remove_threads(watch);
        QVERIFY(cw_get_record(watch, &r));
        for (uint32_t id : r.thread_ids)
            QCOMPARE(id, 0u);

        // Null texts are allowed and empty the field that held the long id.
        cw_update_module_info(watch, nullptr, nullptr, nullptr);
        QVERIFY(cw_get_record(watch, &r));
        QCOMPARE(r.device_id[0], '\0');

        // The handle must not be used after this; the count falls back to its starting value.
        cw_free(watch);
        QCOMPARE(cw_record_count(), before);
    }

    void nullRecordsAreIgnored()
    {
        // With no place to store the handle, nothing is created. The calls up to the last need
        // just return; cw_get_record also has to report failure.
        cw_create(nullptr, 1);
        cw_update_module_info(nullptr, "a", "b", "c");
        cw_update_enum_mark(nullptr, 1);
        cw_update_thread_id(nullptr, 1, 1);
        cw_remove_threads(nullptr);
        cw_free(nullptr);
        cw_record_t r;
        QVERIFY(!cw_get_record(nullptr, &r));
    }
};

TVC_TEST_APPLESS_MAIN(TestObsExtWatch)
#include "tst_obs_ext_watch.moc"
