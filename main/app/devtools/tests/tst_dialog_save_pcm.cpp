// The save-PCM dialog over real libobs: it lists the audio capture sources, refuses durations that
// are no whole positive 32-bit number, and sends {"method":"save_pcm","duration_seconds":n} to the
// chosen source, which receives it through its "save_pcm" procedure; a source gone meanwhile gets
// nothing and the dialog stays open.
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCDialogSavePCM.h"
#include "obs-test-ext.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <obs.h>

namespace {

// Durations that the test capture sources were asked to record, in order.
QList<long long> g_saveRequests;

void saveProc(void *, calldata_t *cd)
{
    auto *data = static_cast<obs_data_t *>(calldata_ptr(cd, "data"));
    g_saveRequests.append(data ? obs_data_get_int(data, "duration_seconds") : -1);
}

void *createCapture(obs_data_t *, obs_source_t *source)
{
    proc_handler_add(obs_source_get_proc_handler(source), "void save_pcm(ptr data)", saveProc, nullptr);
    return source;
}

void destroyCapture(void *) {}

obs_source_info captureInfo(const char *id, uint32_t flags)
{
    obs_source_info info = {};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = flags;
    info.get_name = [](void *) { return "test capture"; };
    info.create = createCapture;
    info.destroy = destroyCapture;
    return info;
}

QStringList listed(const TVCDialogSavePCM &dialog)
{
    auto *list = dialog.findChild<QComboBox *>("audioSourceList");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->itemText(i));
    return names;
}

long long recordedDuration(obs_source_t *source)
{
    obs_data_t *record = obs_source_get_private_data(source);
    if (!record)
        return -1;
    const QString method = QString::fromUtf8(obs_data_get_string(record, "method"));
    const long long duration = method == "save_pcm" ? obs_data_get_int(record, "duration_seconds") : -2;
    obs_data_release(record);
    return duration;
}

} // namespace

class tst_dialog_save_pcm : public QObject {
    Q_OBJECT

    obs_source_t *m_mic = nullptr;
    obs_source_t *m_desktop = nullptr;
    obs_source_t *m_other = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        for (const char *id : {"pulse_input_capture", "pulse_output_capture"}) {
            const obs_source_info info = captureInfo(id, OBS_SOURCE_AUDIO);
            obs_register_source(&info);
        }
        const obs_source_info other = captureInfo("tvc_test_other_input", OBS_SOURCE_VIDEO);
        obs_register_source(&other);
        m_mic = obs_source_create("pulse_input_capture", "Mic", nullptr, nullptr);
        m_other = obs_source_create("tvc_test_other_input", "Other", nullptr, nullptr);
        m_desktop = obs_source_create("pulse_output_capture", "Desktop", nullptr, nullptr);
        QVERIFY(m_mic && m_other && m_desktop);
    }
    void cleanupTestCase()
    {
        for (obs_source_t *source : {m_mic, m_desktop, m_other}) {
            obs_source_remove(source);
            obs_source_release(source);
        }
    }
    void init()
    {
        g_saveRequests.clear();
        for (obs_source_t *source : {m_mic, m_desktop, m_other})
            obs_source_set_private_data(source, nullptr);
    }

    void listsTheAudioCaptureSourcesOnly()
    {
        TVCDialogSavePCM dialog;
        QCOMPARE(dialog.windowTitle(), QString("TVCDialogSavePCM"));
        QStringList names = listed(dialog);
        std::sort(names.begin(), names.end());
        QCOMPARE(names, QStringList({"Desktop", "Mic"}));
        auto *duration = dialog.findChild<QLineEdit *>("pcmSaveDuration");
        QCOMPARE(duration->text(), QString("20"));
        QCOMPARE(duration->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(dialog.findChild<QPushButton *>("btnStartSavePCM")->text(), QString("Start Save PCM"));
    }

    void durationFieldTakesDigitsOnly()
    {
        TVCDialogSavePCM dialog;
        auto *duration = dialog.findChild<QLineEdit *>("pcmSaveDuration");
        duration->clear();
        QTest::keyClicks(duration, "-+a1e.5 2");
        QCOMPARE(duration->text(), QString("152"));
        int pos = 0;
        for (QString text : {"12a", "-5", "+5", "1.5", "x"})
            QCOMPARE(duration->validator()->validate(text, pos), QValidator::Invalid);
    }

    void startSendsTheCommandToTheChosenSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<long long>("sent"); // -1: nothing sent
        QTest::newRow("initial 20 to the microphone") << "Mic" << QString() << 20LL;
        QTest::newRow("to the desktop audio") << "Desktop" << "3600" << 3600LL;
        QTest::newRow("largest 32-bit") << "Mic" << "2147483647" << 2147483647LL;
        QTest::newRow("too large for 32 bits") << "Mic" << "2147483648" << -1LL;
        QTest::newRow("zero") << "Mic" << "0" << -1LL;
        QTest::newRow("empty") << "Mic" << QString("") << -1LL;
    }
    void startSendsTheCommandToTheChosenSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, duration);
        QFETCH(long long, sent);
        TVCDialogSavePCM dialog;
        dialog.show();
        auto *list = dialog.findChild<QComboBox *>("audioSourceList");
        auto *field = dialog.findChild<QLineEdit *>("pcmSaveDuration");
        auto *button = dialog.findChild<QPushButton *>("btnStartSavePCM");
        list->setCurrentIndex(list->findText(source));
        if (!duration.isNull()) // a null text keeps the initial one
            field->setText(duration);
        button->setFocus();
        button->click();

        obs_source_t *chosen = source == "Mic" ? m_mic : m_desktop;
        if (sent < 0) {
            QCOMPARE(dialog.focusWidget(), static_cast<QWidget *>(field));
            QVERIFY(dialog.isVisible());
            QCOMPARE(recordedDuration(chosen), -1LL);
            QVERIFY(g_saveRequests.isEmpty());
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(recordedDuration(chosen), sent);
        QCOMPARE(g_saveRequests, QList<long long>({sent}));
        QCOMPARE(recordedDuration(source == "Mic" ? m_desktop : m_mic), -1LL);
    }

    void sourceGoneAfterFillingGetsNothing()
    {
        obs_source_t *gone = obs_source_create("pulse_input_capture", "Headset", nullptr, nullptr);
        TVCDialogSavePCM dialog;
        dialog.show();
        auto *list = dialog.findChild<QComboBox *>("audioSourceList");
        list->setCurrentIndex(list->findText("Headset"));
        QCOMPARE(list->currentText(), QString("Headset"));
        obs_source_remove(gone);
        obs_source_release(gone);

        dialog.findChild<QPushButton *>("btnStartSavePCM")->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(g_saveRequests.isEmpty());
    }

    void nameTakenByAnotherKindOfSourceGetsNothing()
    {
        TVCDialogSavePCM dialog;
        dialog.show();
        auto *list = dialog.findChild<QComboBox *>("audioSourceList");
        list->setCurrentIndex(list->findText("Mic"));
        obs_source_set_name(m_mic, "Mic renamed");
        obs_source_set_name(m_other, "Mic");

        dialog.findChild<QPushButton *>("btnStartSavePCM")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(recordedDuration(m_other), -1LL);
        QCOMPARE(recordedDuration(m_mic), -1LL);
        obs_source_set_name(m_other, "Other");
        obs_source_set_name(m_mic, "Mic");
    }

    void recordGoesWithItsSource()
    {
        const long before = bnum_allocs();
        obs_source_t *source = obs_source_create("pulse_input_capture", "Short lived", nullptr, nullptr);
        obs_data_t *data = obs_data_create();
        obs_data_set_string(data, "method", "save_pcm");
        obs_data_set_int(data, "duration_seconds", 5);
        obs_source_set_private_data(source, data);
        obs_source_set_private_data(source, data); // the same record again: one reference kept
        QCOMPARE(g_saveRequests, QList<long long>({5, 5}));
        obs_data_release(data);
        QCOMPARE(recordedDuration(source), 5LL);
        obs_source_remove(source);
        obs_source_release(source);
        // libobs destroys sources on its own task thread; the record is released with it.
        QTRY_COMPARE(bnum_allocs(), before);
    }
};

// The application object maps the audio capture types of this platform.
TVC_TEST_MAIN_STUDIO(tst_dialog_save_pcm)

#include "tst_dialog_save_pcm.moc"
