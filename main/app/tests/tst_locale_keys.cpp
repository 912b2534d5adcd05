// Every text that the sources ask by a literal key through Qt's translation (tr("a.b"), which the
// studio answers from its own locale) has its text in the shipped English locale: a key without
// one is drawn as it is.
#include "TestEnvironment.h"

#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <util/text-lookup.h>

namespace {

// The folders that hold no shipped code.
bool skippedFolder(const QString &name)
{
    return name == QLatin1String("tests") || name == QLatin1String("benchmarks") || name.startsWith(QLatin1String("build"))
           || name.startsWith(QLatin1Char('.')) || name == QLatin1String("node_modules");
}

// The literal keys of tr() calls under the folder (a key: dotted words, no blanks), each with the
// first file that asks it.
QMap<QString, QString> literalKeys(const QString &root)
{
    // Plain literals: moc misreads raw strings that hold quotes.
    static const QRegularExpression call(QStringLiteral("\\btr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*[,)]"));
    static const QRegularExpression key(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]*(\\.[A-Za-z0-9_-]+)+$"));
    QMap<QString, QString> keys;
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QDir folder(folders.takeFirst());
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
            if (entry.isDir()) {
                if (!skippedFolder(entry.fileName()) && !entry.isSymLink())
                    folders << entry.filePath();
                continue;
            }
            const QString suffix = entry.suffix();
            if (suffix != QLatin1String("cpp") && suffix != QLatin1String("h"))
                continue;
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const QString found = it.next().captured(1);
                if (key.match(found).hasMatch() && !keys.contains(found))
                    keys.insert(found, QDir(root).relativeFilePath(entry.filePath()));
            }
        }
    }
    return keys;
}

} // namespace

class TestLocaleKeys : public QObject {
    Q_OBJECT

private slots:
    void literalKeysHaveEnglishTexts()
    {
        const QString root = tvc::test::treePath(TVC_SOURCE_DIR);
        const QMap<QString, QString> keys = literalKeys(root);
        // The scan finds the keys it is for (a positive control).
        QVERIFY2(keys.contains(QStringLiteral("virtual.camera.resolution.change.reset.image")),
                 qPrintable(QStringLiteral("%1 keys under %2").arg(keys.size()).arg(root)));
        const QByteArray path = QDir(tvc::test::treePath(TVC_LOCALE_DIR)).filePath(QStringLiteral("en-US.ini")).toUtf8();
        lookup_t *lookup = text_lookup_create(path.constData());
        QVERIFY(lookup);
        QStringList missing;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const char *value = nullptr;
            const QByteArray asked = TVCTranslator::lookupKey(it.key().toUtf8().constData());
            if (!text_lookup_getstr(lookup, asked.constData(), &value) || !value || !*value || it.key() == value)
                missing << QStringLiteral("%1 (%2)").arg(it.key(), it.value());
        }
        text_lookup_destroy(lookup);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 keys without a text: %2")
                                                   .arg(missing.size())
                                                   .arg(missing.join(QStringLiteral(", ")))));
    }
};

TVC_TEST_GUILESS_MAIN(TestLocaleKeys)
#include "tst_locale_keys.moc"
