/*
 * Checks the locale list, the install language, the data file search, the translator's keys and
 * the shipped locale files. The slots share one working directory, which initTestCase sets below a
 * private root, because the data search tries paths relative to it. Qt Test runs slots in the
 * order they are declared, and lookups needs the list that missingLocaleListThrowsThenReads has
 * written and read. The later locale slots parse the shipped files with libobs's own text lookup,
 * so they see what that parser sees.
 */
#include "TestEnvironment.h"

#include "Registry.h"
#include "TVCTranslator.h"
#include "platform-helpers.h"
#include "locale-list.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <util/text-lookup.h>

namespace {

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// slot runs on. The file is closed, and so flushed, when the QFile goes out of scope, which lets
// the caller read it straight afterwards.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestThemeLocale : public QObject {
    Q_OBJECT

    QString m_previous;

private slots:
    void initTestCase()
    {
        m_previous = QDir::currentPath();
        // Two levels below the private root, so that "../../" stays inside it.
        const QString work = tvc::test::TestEnvironment::root() + "/install/program";
        QVERIFY(QDir().mkpath(work));
        // The data search uses relative candidates, so from here on "data/..." means a folder
        // inside install/program and "../../data/..." one directly under the private root.
        QDir::setCurrent(work);
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }

    // Runs first: the list is read once per process, and only a successful read is kept.
    void missingLocaleListThrowsThenReads()
    {
        // The error is thrown as a plain std::string, so a handler for std::exception would not
        // catch it.
        try {
            GetLocaleNames();
            QFAIL("no exception");
        } catch (const std::string &text) {
            QCOMPARE(QString::fromStdString(text), QString("Could not find locale.ini path"));
        }
        // The second candidate, two folders up, is found too.
        writeFile(QDir::currentPath() + "/../../data/talvo-studio/locale.ini",
                  "[en-US]\nName=English\nLID=1033\n[ko-KR]\nName=Korean\nLID=1042\n"
                  "[xx-XX]\nLID=1042\n[ko-KP]\nName=Other\nLID=1042\n");
        // Four sections were written and three have a name. They keep the order of the file, so
        // index 1 is ko-KR. The last one, ko-KP, repeats the id 1042 on purpose for the tie
        // checked in lookups.
        const auto &names = GetLocaleNames();
        QCOMPARE(names.size(), size_t(3)); // the section without a name is left out
        QCOMPARE(names[1].code, std::string("ko-KR"));
        QCOMPARE(names[1].languageId, 1042);
    }

    // Works on the list kept by the previous slot and writes no file of its own.
    void lookups()
    {
        QCOMPARE(GetLocaleCodeForLanguageId(1042, "en-US"), std::string("ko-KR")); // earlier wins
        // No section has the id 0, so the fallback code passed in comes back.
        QCOMPARE(GetLocaleCodeForLanguageId(0, "en-US"), std::string("en-US"));
        QCOMPARE(GetLocaleLanguageId("ko-KR", -1), 1042);
        QCOMPARE(GetLocaleLanguageId("KO-KR", -1), -1); // exact code only
    }

    void installLanguageFromTheRegistry()
    {
        const QString key =
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";
        // Must come before the first write: with no value stored the id reads as 0.
        QCOMPARE(GetInstallLanguageId(), 0);
        QVERIFY(tvc::platform::setRegistryValue(key, "InstallLanguage", 1042));
        QCOMPARE(GetInstallLanguageId(), 1042);
        // This replaces the number stored above with text that is no number, which must read as 0
        // again and not as the earlier 1042.
        QVERIFY(tvc::platform::setRegistryValue(key, "InstallLanguage", "abc"));
        QCOMPARE(GetInstallLanguageId(), 0);
    }

    void dataFileCandidates()
    {
        std::string out;
        // The call fails, yet the path is filled in: it holds the last candidate tried, the one
        // two folders up, so that a caller can name the file in its message.
        QVERIFY(!GetDataFilePath("themes/Dark.qss", out));
        QCOMPARE(QString::fromStdString(out), QString("../../data/talvo-studio/themes/Dark.qss"));
        // Once the file exists under the working directory, the first candidate matches and the
        // path no longer starts with "../../".
        writeFile("data/talvo-studio/themes/Dark.qss", "QWidget{}");
        QVERIFY(GetDataFilePath("themes/Dark.qss", out));
        QCOMPARE(QString::fromStdString(out), QString("data/talvo-studio/themes/Dark.qss"));
        // Both kinds of slash separate folders, even when they are mixed in one path.
        QCOMPARE(GetFileNameFromPath("a/b\\c.ini"), std::string("c.ini"));
    }

    void translatorKeys_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("mnemonic and blanks") << QByteArray("&Open File") << QByteArray("OpenFile");
        QTest::newRow("tab and newline") << QByteArray("A\tB\nC") << QByteArray("ABC");
        // The accented letter is the two UTF-8 bytes C3 and A9, which are -61 and -87 as signed
        // characters. Both lie below -1 and are dropped.
        QTest::newRow("non-ASCII bytes") << QByteArray("Caf\xc3\xa9") << QByteArray("Caf");
        QTest::newRow("0xFF stays") << QByteArray("x\xff") << QByteArray("x\xff");
    }

    void translatorKeys()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, key);
        QCOMPARE(TVCTranslator::lookupKey(source.constData()), key);
    }

    // libobs stops reading a locale file at an entry it cannot parse (an empty quoted text
    // does it), and every later key then shows as its name. A key written twice keeps only one
    // of its texts.
    void shippedLocalesReadWhole()
    {
        const QDir dir(tvc::test::treePath(TVC_LOCALE_DIR));
        const QStringList files = dir.entryList({QStringLiteral("*.ini")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        // The key is what stands before the first "=". Section headers, comments and lines without
        // "=" do not match and are skipped.
        const QRegularExpression entry(QStringLiteral("^([^=;#\\[]+)="));
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            const QByteArray path = file.fileName().toUtf8();
            // The file is read twice: libobs parses it whole here, and the loop below goes through
            // its lines to learn which keys it should have yielded.
            lookup_t *lookup = text_lookup_create(path.constData());
            QVERIFY2(lookup, path.constData());
            int line = 0;
            QStringList unread;
            QHash<QByteArray, int> firstLine;
            QStringList twice;
            while (!file.atEnd()) {
                // Counted before any line is skipped, so the reported numbers match those of an
                // editor, starting at 1.
                ++line;
                const QString text = QString::fromUtf8(file.readLine()).trimmed();
                const QRegularExpressionMatch match = entry.match(text);
                if (!match.hasMatch())
                    continue;
                const QByteArray key = match.captured(1).toUtf8();
                if (firstLine.contains(key))
                    twice << QStringLiteral("%1:%2 %3 (first at %4)").arg(name).arg(line).arg(QString::fromUtf8(key)).arg(firstLine.value(key));
                else
                    firstLine.insert(key, line);
                const char *value = nullptr;
                // A key written in the file but unknown to the lookup lies at or after the place
                // where the parser gave up.
                if (!text_lookup_getstr(lookup, key.constData(), &value))
                    unread << QStringLiteral("%1:%2 %3").arg(name).arg(line).arg(QString::fromUtf8(key));
            }
            // Freed before the checks, because a failing QVERIFY2 returns from the slot at once.
            text_lookup_destroy(lookup);
            // One bad entry makes all later keys unread, so the first five are enough to find it.
            // Repeated keys are independent of each other and are listed in full.
            QVERIFY2(unread.isEmpty(), qPrintable(unread.mid(0, 5).join(QStringLiteral(", "))));
            QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral(", "))));
        }
    }

    // The update notes the studio shows after an update that failed or was refused are in every
    // shipped language, with the places English fills (a lost "%2" drops the reason).
    void updateNotesInEveryLocale()
    {
        const QDir dir(tvc::test::treePath(TVC_LOCALE_DIR));
        const QRegularExpression place(QStringLiteral("%\\d"));
        // Collects the placeholders of a text in sorted order, so a translation may move them but
        // not lose or repeat one: "%2 by %1" and "%1: %2" both give "%1", "%2".
        const auto places = [&place](const QString &text) {
            QStringList found;
            for (QRegularExpressionMatchIterator it = place.globalMatch(text); it.hasNext();)
                found << it.next().captured();
            found.sort();
            return found;
        };
        // A missing key gives a null string, which counts as empty too, so the caller's isEmpty
        // check covers both cases.
        const auto textOf = [](lookup_t *lookup, const char *key) {
            const char *value = nullptr;
            return text_lookup_getstr(lookup, key, &value) ? QString::fromUtf8(value) : QString();
        };
        lookup_t *english = text_lookup_create(dir.filePath(QStringLiteral("en-US.ini")).toUtf8().constData());
        QVERIFY(english);
        for (const QString &name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
            lookup_t *lookup = text_lookup_create(dir.filePath(name).toUtf8().constData());
            QVERIFY2(lookup, qPrintable(name));
            for (const char *key : {"main.update.restored", "main.update.restored.reason", "main.update.broken",
                                    "main.update.refused", "main.update.failed"}) {
                const QString text = textOf(lookup, key);
                QVERIFY2(!text.isEmpty(), qPrintable(name + QStringLiteral(": ") + QLatin1String(key)));
                QCOMPARE(places(text), places(textOf(english, key)));
                // A translation equal to the English text counts as not translated. English itself
                // is among the files of the loop and has to be left out here.
                if (name != QLatin1String("en-US.ini"))
                    QVERIFY2(text != textOf(english, key), qPrintable(name + QStringLiteral(": ") + QLatin1String(key)));
            }
            text_lookup_destroy(lookup);
        }
        text_lookup_destroy(english);
    }

    // Texts that plug-ins fetch through Qt's translation, which the studio answers from its own
    // locale: without an entry the key itself is drawn.
    void textsAskedThroughTheTranslator_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("tip under the phone's QR code") << QByteArray("QRCode.tips");
    }
    void textsAskedThroughTheTranslator()
    {
        QFETCH(QByteArray, key);
        const QByteArray path = QDir(tvc::test::treePath(TVC_LOCALE_DIR)).filePath(QStringLiteral("en-US.ini")).toUtf8();
        lookup_t *lookup = text_lookup_create(path.constData());
        QVERIFY(lookup);
        const char *value = nullptr;
        const bool found = text_lookup_getstr(lookup, TVCTranslator::lookupKey(key.constData()).constData(), &value);
        // The value points into memory owned by the lookup, so it is copied before the lookup is
        // destroyed. The checks follow after that, as a failing one would skip the release.
        const QString text = found ? QString::fromUtf8(value) : QString();
        text_lookup_destroy(lookup);
        QVERIFY2(found, key.constData());
        QVERIFY(!text.trimmed().isEmpty());
        QVERIFY(text != QString::fromUtf8(key));
    }

    void translatorWithoutTextsKeepsTheSource()
    {
        TVCTranslator translator;
        // A plain QTranslator with no file loaded calls itself empty, so this needs an override.
        QVERIFY(!translator.isEmpty());
        // The fallback is the source as it was passed, with its mnemonic and blank, not the
        // stripped key.
        QCOMPARE(translator.translate("ctx", "&Open File"), QString("&Open File"));
    }
};

TVC_TEST_MAIN(TestThemeLocale)
#include "tst_theme_locale.moc"
