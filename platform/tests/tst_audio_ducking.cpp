// The ducking opt-out is carried by the PulseAudio client properties of the process environment:
// set for the contexts opened afterwards, parsed by libpulse as intended, and given back exactly.
#include "TestEnvironment.h"

#include "AudioDucking.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::string> properties()
{
    const char *value = std::getenv("PULSE_PROP");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// "media.role" as libpulse reads it from PULSE_PROP for every new context; empty when unset.
// *available is false when libpulse cannot be loaded.
QString roleSeenByLibpulse(bool *available)
{
    void *pulse = dlopen("libpulse.so.0", RTLD_NOW);
    *available = pulse != nullptr;
    if (!pulse)
        return {};
    using FromString = void *(*)(const char *);
    using Gets = const char *(*)(void *, const char *);
    using Free = void (*)(void *);
    auto fromString = reinterpret_cast<FromString>(dlsym(pulse, "pa_proplist_from_string"));
    auto gets = reinterpret_cast<Gets>(dlsym(pulse, "pa_proplist_gets"));
    auto release = reinterpret_cast<Free>(dlsym(pulse, "pa_proplist_free"));
    QString role;
    const auto text = properties();
    if (fromString && gets && release && text) {
        if (void *list = fromString(text->c_str())) {
            role = QString::fromUtf8(gets(list, "media.role"));
            release(list);
        }
    }
    dlclose(pulse);
    return role;
}

} // namespace

class TestAudioDucking : public QObject {
    Q_OBJECT

private slots:
    void optOutSetsAndRestoresTheProperties_data()
    {
        QTest::addColumn<QByteArray>("previous"); // "<unset>": no variable
        QTest::newRow("unset") << QByteArray("<unset>");
        QTest::newRow("other properties") << QByteArray("application.name='Talvo Cast' filter.want=echo-cancel");
        QTest::newRow("a role of the user") << QByteArray("media.role=music");
    }
    void optOutSetsAndRestoresTheProperties()
    {
        QFETCH(QByteArray, previous);
        const bool wasSet = previous != "<unset>";
        if (wasSet)
            qputenv("PULSE_PROP", previous);
        else
            qunsetenv("PULSE_PROP");
        // As the program's entry does before its threads start.
        tvc::platform::reserveAudioDuckingVariable();
        QCOMPARE(properties().value_or("<unset>"), std::string(wasSet ? previous.constData() : ""));
        // From here the switch runs beside threads reading the environment: it never moves the
        // environment's array (as adding or removing a variable may), it only changes a value.
        char **const array = environ;

        QVERIFY(tvc::platform::setAudioDuckingOptOut(true));
        QVERIFY(properties());
        if (wasSet)
            QVERIFY(QByteArray::fromStdString(*properties()).startsWith(previous + ' '));
        bool libpulse = false;
        const QString role = roleSeenByLibpulse(&libpulse);
        QVERIFY2(libpulse, "libpulse is not installed: the parsed role cannot be checked");
        QCOMPARE(role, QString::fromLatin1(tvc::platform::kUnduckedMediaRole));

        // A second opt-out keeps what is to be restored; no properties where there were none.
        QVERIFY(tvc::platform::setAudioDuckingOptOut(true));
        QVERIFY(tvc::platform::setAudioDuckingOptOut(false));
        const QByteArray restored = wasSet ? previous : QByteArray();
        QCOMPARE(QByteArray::fromStdString(properties().value_or("<unset>")), restored);
        QVERIFY(roleSeenByLibpulse(&libpulse).isEmpty() || wasSet);

        // Nothing to restore: the environment stays as it is.
        QVERIFY(tvc::platform::setAudioDuckingOptOut(false));
        QCOMPARE(QByteArray::fromStdString(properties().value_or("<unset>")), restored);
        QVERIFY(environ == array);
    }
};

TVC_TEST_GUILESS_MAIN(TestAudioDucking)

#include "tst_audio_ducking.moc"
