// The encoder's settings as x265 parameters, the colour format it asks for and its summary.
#include "talvo-x265-settings.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QtTest>

#include <obs.hpp>

#include <cmath>

// No slot starts libobs or opens an encoder: the checks work on data objects, property lists and a
// bare x265_param.
class tst_x265_settings : public QObject {
    Q_OBJECT

    const x265_api *m_api = nullptr;

private slots:
    void initTestCase()
    {
        // Asks for the 8-bit interface, which is null when the x265 library has none. The rows of
        // parameters all allocate and free through it.
        m_api = x265_api_get(8);
        QVERIFY(m_api);
    }

    // One row for each run of parameters. Where ok is false the last four columns are fillers: the
    // test returns before it reads them.
    void parameters_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<uint>("fpsNum");
        QTest::addColumn<uint>("fpsDen");
        QTest::addColumn<uint>("width");
        QTest::addColumn<uint>("height");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value"); // bitrate, QP or rate factor
        QTest::addColumn<int>("keyint");
        QTest::addColumn<int>("cuSize"); // ultrafast's own is 32

        // The key frame distance is the frame rate times the seconds: 30 / 1 * 1 = 30. Empty JSON
        // leaves each value to the defaults.
        QTest::newRow("defaults: strict CBR 6000, 1 s") << "{}" << 30u << 1u << 1280u << 720u << true << int(X265_RC_ABR)
                                                       << 6000.0 << 30 << 32;
        QTest::newRow("ABR is not strict") << R"({"rate_control":1,"bitrate":2500})" << 30u << 1u << 1280u << 720u
                                           << true << int(X265_RC_ABR) << 2500.0 << 30 << 32;
        // 60 frames a second for 2 seconds give 120.
        QTest::newRow("60/1, 2 s") << R"({"keyframe_second":2})" << 60u << 1u << 1920u << 1080u << true
                                   << int(X265_RC_ABR) << 6000.0 << 120 << 32;
        // 30000 / 1001 is 29.97, and the distance is cut to 29, not rounded to 30.
        QTest::newRow("30000/1001, 1 s") << "{}" << 30000u << 1001u << 1920u << 1080u << true << int(X265_RC_ABR)
                                         << 6000.0 << 29 << 32;
        QTest::newRow("CQP 20") << R"({"rate_control":2,"CQP":20})" << 30u << 1u << 640u << 360u << true
                                << int(X265_RC_CQP) << 20.0 << 30 << 32;
        QTest::newRow("CRF 18") << R"({"rate_control":3,"CRF":18})" << 30u << 1u << 640u << 360u << true
                                << int(X265_RC_CRF) << 18.0 << 30 << 32;
        // Both sides still hold a 32 block, so the preset's size stays.
        QTest::newRow("48x48: CU 32") << "{}" << 30u << 1u << 48u << 48u << true << int(X265_RC_ABR) << 6000.0 << 30
                                      << 32;
        // With sides of 24 a 32 block no longer fits, so the next smaller size, 16, is expected.
        QTest::newRow("24x24: CU 16") << "{}" << 30u << 1u << 24u << 24u << true << int(X265_RC_ABR) << 6000.0 << 30
                                      << 16;
        // Refused for its width alone; 24x24 above has a smaller height and passes.
        QTest::newRow("15x200 too small") << "{}" << 30u << 1u << 15u << 200u << false << 0 << 0.0 << 0 << 0;
        QTest::newRow("unknown rate control") << R"({"rate_control":7})" << 30u << 1u << 640u << 360u << false << 0
                                              << 0.0 << 0 << 0;
        QTest::newRow("unknown preset") << R"({"preset":"warp"})" << 30u << 1u << 640u << 360u << false << 0 << 0.0
                                        << 0 << 0;
        QTest::newRow("unknown profile") << R"({"profile":"main99"})" << 30u << 1u << 640u << 360u << false << 0
                                         << 0.0 << 0 << 0;
    }

    void parameters()
    {
        QFETCH(QString, json);
        QFETCH(uint, fpsNum);
        QFETCH(uint, fpsDen);
        QFETCH(uint, width);
        QFETCH(uint, height);
        QFETCH(bool, ok);
        OBSDataAutoRelease settings = obs_data_create_from_json(json.toUtf8().constData());
        // Comes after the JSON is parsed, but defaults stay beneath set values: a row with
        // rate_control 1 keeps it and takes the other items from here.
        tvc_x265_defaults(settings);
        TvcX265Video video;
        // NV12 is neither of the two formats the encoder takes, and the parameters are still
        // expected to say I420 below.
        video.format = VIDEO_FORMAT_NV12;
        video.fpsNum = fpsNum;
        video.fpsDen = fpsDen;
        video.width = width;
        video.height = height;
        x265_param *param = m_api->param_alloc();
        // Fills the whole structure with x265's own defaults, so the settings start from known
        // values.
        m_api->param_default(param);
        const bool applied = tvc_x265_apply_settings(m_api, param, settings, video, "table", this);
        // A failed QCOMPARE returns from the slot at once; the guard frees the parameters on that
        // path too.
        auto release = qScopeGuard([&] { m_api->param_free(param); });
        QCOMPARE(applied, ok);
        // After a refusal the parameters may be half filled, so nothing in them is looked at.
        if (!ok)
            return;
        QFETCH(int, mode);
        QFETCH(double, value);
        QFETCH(int, keyint);
        QFETCH(int, cuSize);
        QCOMPARE(param->rc.rateControlMode, mode);
        // CBR and ABR both run as X265_RC_ABR with the peak rate equal to the bit rate. The buffer
        // is one second of it: 6000 kbit at 6000 kbit/s. Only bStrictCbr tells them apart, 1 for
        // rate_control 0 and 0 for rate_control 1.
        if (mode == X265_RC_ABR) {
            QCOMPARE(double(param->rc.bitrate), value);
            QCOMPARE(double(param->rc.vbvMaxBitrate), value);
            QCOMPARE(double(param->rc.vbvBufferSize), value);
            QCOMPARE(param->rc.bStrictCbr, obs_data_get_int(settings, "rate_control") == 0 ? 1 : 0);
        } else if (mode == X265_RC_CQP)
            QCOMPARE(double(param->rc.qp), value);
        else
            QCOMPARE(param->rc.rfConstant, value);
        QCOMPARE(param->keyframeMax, keyint);
        // The field is unsigned in x265, so it is cast to compare with the table's int.
        QCOMPARE(int(param->maxCUSize), cuSize);
        // The fixed part: ultrafast/zerolatency (no B frames), Annex B, headers once, I420.
        QCOMPARE(param->bframes, 0);
        QCOMPARE(param->bAnnexB, 1);
        QCOMPARE(param->bRepeatHeaders, 0);
        QCOMPARE(param->bDisableLookahead, 1);
        QCOMPARE(param->internalCsp, int(X265_CSP_I420));
        QCOMPARE(param->sourceWidth, int(width));
        QCOMPARE(param->fpsNum, fpsNum);
    }

    // The formats pass through the table as int, which QFETCH can store without the enum being
    // registered as a meta type.
    void colourFormat_data()
    {
        QTest::addColumn<int>("preferred");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("chosen");
        // Neither value is usable, so the result is the fallback.
        QTest::newRow("NV12 output, none preferred") << int(VIDEO_FORMAT_NONE) << int(VIDEO_FORMAT_NV12)
                                                     << int(VIDEO_FORMAT_I420);
        QTest::newRow("I444 preferred") << int(VIDEO_FORMAT_I444) << int(VIDEO_FORMAT_NV12) << int(VIDEO_FORMAT_I444);
        // A preference that is set but not usable does not block the proposal.
        QTest::newRow("I444 proposed") << int(VIDEO_FORMAT_NV12) << int(VIDEO_FORMAT_I444) << int(VIDEO_FORMAT_I444);
        // Both are usable, so the preferred one has to win.
        QTest::newRow("I420 preferred over I444") << int(VIDEO_FORMAT_I420) << int(VIDEO_FORMAT_I444)
                                                  << int(VIDEO_FORMAT_I420);
    }

    void colourFormat()
    {
        QFETCH(int, preferred);
        QFETCH(int, proposed);
        QFETCH(int, chosen);
        QCOMPARE(int(tvc_x265_choose_format(video_format(preferred), video_format(proposed))), chosen);
    }

    // Text items read as texts: "rate_control" is a number, so it comes out empty.
    void summaryOfCrf()
    {
        OBSDataAutoRelease settings = obs_data_create_from_json(R"({"rate_control":3,"CRF":18,"profile":"main"})");
        // Fills in the items the JSON leaves out, such as CQP and the bit rate, which the summary
        // is expected to show as well.
        tvc_x265_defaults(settings);
        OBSDataAutoRelease summary = tvc_x265_summary(settings);
        QCOMPARE(obs_data_get_int(summary, "crf"), 18);
        // The summary lists values that the chosen rate control does not use: the default CQP is
        // there although CRF is in force, as is the bit rate below.
        QCOMPARE(obs_data_get_int(summary, "cqp"), 32);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "rate_control")), QString());
        // obs_data_get_string returns an empty text for a missing item too, so this check proves
        // that the item was written.
        QVERIFY(obs_data_has_user_value(summary, "rate_control"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "profile")), QStringLiteral("main"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "target_usage")), QString());
        QCOMPARE(obs_data_get_int(summary, "bitrate"), 6000);
        QCOMPARE(obs_data_get_int(summary, "keyframe_second"), 1);
    }

    // The numbers are the values of rate_control; CBR and ABR share the bit-rate field.
    void rateControlShowsItsValue_data()
    {
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("visible");
        QTest::newRow("CBR") << 0 << "bitrate";
        QTest::newRow("ABR") << 1 << "bitrate";
        QTest::newRow("CQP") << 2 << "CQP";
        QTest::newRow("CRF") << 3 << "CRF";
    }

    void rateControlShowsItsValue()
    {
        QFETCH(int, rc);
        QFETCH(QString, visible);
        obs_properties_t *props = tvc_x265_properties();
        // The list is a plain pointer with no releasing wrapper here, so the guard frees it when a
        // check fails as well.
        auto destroy = qScopeGuard([&] { obs_properties_destroy(props); });
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "rate_control", rc);
        // Setting the number alone changes no property. This call runs the modified callback,
        // which reads the settings and switches the visibility.
        obs_property_modified(obs_properties_get(props, "rate_control"), settings);
        // Checks the two hidden fields as well as the visible one: for rate_control 2, CQP must
        // show and both bitrate and CRF must not.
        for (const char *name : {"bitrate", "CQP", "CRF"})
            QCOMPARE(obs_property_visible(obs_properties_get(props, name)), visible == QLatin1String(name));
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_x265_settings)
#include "tst_x265_settings.moc"
