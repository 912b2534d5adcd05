#include "SetupJournal.h"

#include "DesktopEntries.h"
#include "SetupRecords.h"

#include "PathExchange.h"
#include "ProcessControl.h"
#include "ProcessPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace {

const char *const kOperations[] = {"install", "update", "uninstall"};

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return isFolder(path) ? QDir(path).removeRecursively() : QFile::remove(path);
}

QString markerIn(const QString &folder)
{
    QFile marker(folder + QLatin1Char('/') + SetupJournal::markerName());
    return marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.read(64)).trimmed() : QString();
}

void say(const SetupJournal::Log &log, const QString &text)
{
    if (log)
        log(text);
}

} // namespace

QString SetupJournal::pathBeside(const QString &installDir)
{
    const QFileInfo target(QDir::cleanPath(QDir::fromNativeSeparators(installDir)));
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".journal");
}

SetupJournal::SetupJournal(Operation operation, const QString &installDir) : m_path(pathBeside(installDir))
{
    const QString target = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(installDir))).absoluteFilePath();
    const QString side = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName();
    const qint64 pid = QCoreApplication::applicationPid();
    m_data = {{QStringLiteral("operation"), QLatin1String(kOperations[int(operation)])},
              {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
              {QStringLiteral("pid"), pid},
              {QStringLiteral("program"), tvc::platform::executablePath()},
              {QStringLiteral("target"), target},
              {QStringLiteral("staging"), side + QStringLiteral("-staging-%1").arg(pid)},
              {QStringLiteral("aside"), side + QStringLiteral("-previous-%1").arg(pid)},
              {QStringLiteral("previous"), target + QStringLiteral(".previous")},
              {QStringLiteral("removing"), side + QStringLiteral("-removing-%1").arg(pid)}};
}

QString SetupJournal::text(const char *key) const
{
    return m_data.value(QLatin1String(key)).toString();
}

SetupJournal::Operation SetupJournal::operation() const
{
    const QString name = text("operation");
    for (int i = 0; i < 3; ++i) {
        if (name == QLatin1String(kOperations[i]))
            return Operation(i);
    }
    return Operation::Install;
}

QString SetupJournal::id() const { return text("id"); }
QString SetupJournal::target() const { return text("target"); }
QString SetupJournal::staging() const { return text("staging"); }
QString SetupJournal::aside() const { return text("aside"); }
QString SetupJournal::previous() const { return text("previous"); }
QString SetupJournal::removing() const { return text("removing"); }
QString SetupJournal::step() const { return text("step"); }

void SetupJournal::setStaging(const QString &path)
{
    m_data.insert(QStringLiteral("staging"), path);
}

void SetupJournal::setVersion(const QString &version, int languageLcid)
{
    m_data.insert(QStringLiteral("version"), version);
    m_data.insert(QStringLiteral("lcid"), languageLcid);
}

void SetupJournal::setSavedRecords(const QJsonArray &records)
{
    m_data.insert(QStringLiteral("records"), records);
}

void SetupJournal::setSavedEntries(const QJsonObject &entries)
{
    m_data.insert(QStringLiteral("entries"), entries);
}

void SetupJournal::setRemoveUserConfig(const QString &folder)
{
    m_data.insert(QStringLiteral("userConfig"), folder);
}

bool SetupJournal::write()
{
    QSaveFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(m_data).toJson()) >= 0 && file.commit();
}

bool SetupJournal::beginStep(const QString &step)
{
    m_data.insert(QStringLiteral("step"), step);
    return write();
}

bool SetupJournal::remove()
{
    return !QFileInfo::exists(m_path) || QFile::remove(m_path);
}

bool SetupJournal::newVersionInTarget() const
{
    return !id().isEmpty() && markerIn(target()) == id();
}

bool SetupJournal::reverse(const Log &log)
{
    const QString target = this->target();
    bool ok = true;
    if (operation() == Operation::Uninstall) {
        // The folder was not yet taken away: only its entries went.
        ok &= DesktopEntries::restoreEntries(m_data.value(QStringLiteral("entries")).toObject());
        say(log, QStringLiteral("the uninstall was reversed: %1 stays").arg(target));
        return ok;
    }
    if (newVersionInTarget()) {
        QString earlier;
        if (isFolder(aside()))
            earlier = aside();
        else if (isFolder(staging()) && markerIn(staging()) != id())
            earlier = staging();
        if (earlier.isEmpty()) {
            ok &= removeTree(target); // a first install leaves nothing
        } else {
            switch (tvc::platform::exchangePaths(target, earlier)) {
            case tvc::platform::ExchangeResult::Exchanged:
                ok &= removeTree(earlier);
                break;
            case tvc::platform::ExchangeResult::Unsupported: {
                const QString failed = target + QStringLiteral(".failed");
                removeTree(failed);
                if (QDir().rename(target, failed) && QDir().rename(earlier, target))
                    ok &= removeTree(failed);
                else
                    ok = false;
                break;
            }
            case tvc::platform::ExchangeResult::Failed: ok = false; break;
            }
        }
    } else if (!QFileInfo::exists(target) && isFolder(aside())) {
        // Killed between the two renames: the earlier version goes back.
        ok &= QDir().rename(aside(), target);
    }
    if (QFileInfo::exists(target) && markerIn(target) != id()) {
        removeTree(staging());
        removeTree(aside());
        QFile::remove(target + QLatin1Char('/') + previousRecordsName());
    } else if (!QFileInfo::exists(target)) {
        removeTree(staging());
    }
    ok &= DesktopEntries::restoreEntries(m_data.value(QStringLiteral("entries")).toObject());
    ok &= SetupRecords::restoreRecords(m_data.value(QStringLiteral("records")).toArray());
    say(log, ok ? QStringLiteral("the unfinished run was reversed: the earlier state of %1 is back").arg(target)
                : QStringLiteral("the unfinished run could not be reversed entirely: %1").arg(target));
    return ok;
}

bool SetupJournal::complete(const Log &log)
{
    const QString target = this->target();
    if (operation() == Operation::Uninstall) {
        DesktopEntries::removeEntries();
        bool ok = removeTree(removing()) && removeTree(target);
        const QString config = text("userConfig");
        if (!config.isEmpty())
            ok &= removeTree(config);
        ok &= SetupRecords::removeRecords();
        say(log, QStringLiteral("the unfinished uninstall was completed: %1").arg(target));
        return ok;
    }
    // As a run does it: entries and records first, the earlier version last, so that a failure
    // still finds the earlier version to go back to.
    const QString dir = target + QLatin1Char('/');
    const QStringList failedEntries = DesktopEntries::createEntries(dir);
    for (const QString &entry : failedEntries)
        say(log, QStringLiteral("create short cut failed ") + entry);
    if (!SetupRecords::writeRecords(dir, text("version"), m_data.value(QStringLiteral("lcid")).toInt())) {
        say(log, QStringLiteral("the installation records could not be written"));
        return false;
    }
    if (!keepOrDropEarlier(log))
        return false;
    say(log, QStringLiteral("the unfinished run was completed: %1 holds the new version").arg(target));
    return true;
}

bool SetupJournal::keepOrDropEarlier(const Log &log)
{
    QString earlier;
    if (isFolder(aside()))
        earlier = aside();
    else if (isFolder(staging()) && markerIn(staging()) != id())
        earlier = staging();
    if (!earlier.isEmpty()) {
        if (operation() == Operation::Update) {
            QSaveFile records(earlier + QLatin1Char('/') + previousRecordsName());
            const QByteArray saved = QJsonDocument(m_data.value(QStringLiteral("records")).toArray()).toJson();
            if (!records.open(QIODevice::WriteOnly) || records.write(saved) < 0 || !records.commit()) {
                say(log, QStringLiteral("the earlier version's records cannot be kept: ") + records.errorString());
                return false;
            }
            // An earlier update's kept version is older still.
            if (isFolder(previous()) && !removeTree(previous()))
                say(log, QStringLiteral("an older kept version could not be removed: ") + previous());
            if (!QDir().rename(earlier, previous())) {
                say(log, QStringLiteral("the earlier version cannot be kept as ") + previous());
                QFile::remove(earlier + QLatin1Char('/') + previousRecordsName());
                return false;
            }
            say(log, QStringLiteral("earlier installation kept in ") + previous());
        } else if (!removeTree(earlier)) {
            say(log, QStringLiteral("the earlier version could not be removed: ") + earlier);
        }
    }
    removeTree(staging());
    return true;
}

bool SetupJournal::recoverBeside(const QString &installDir, const Log &log)
{
    SetupJournal journal;
    journal.m_path = pathBeside(installDir);
    QFile file(journal.m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    journal.m_data = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // A journal names only the folder it lies beside and that folder's own side folders: one that
    // names any other path is never acted on.
    const QString target = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(installDir))).absoluteFilePath();
    const QString side = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
        + QLatin1Char('-');
    const auto beside = [&side](const QString &path, const char *kind) {
        return path.startsWith(side + QLatin1String(kind) + QLatin1Char('-'))
            && path.indexOf(QLatin1Char('/'), side.size()) < 0 && QDir::cleanPath(path) == path;
    };
    if (journal.target() != target || !beside(journal.staging(), "staging") || !beside(journal.aside(), "previous")
        || !beside(journal.removing(), "removing") || journal.previous() != target + QStringLiteral(".previous")) {
        say(log, QStringLiteral("an unreadable journal was removed: ") + journal.m_path);
        journal.remove();
        return false;
    }
    const qint64 pid = qint64(journal.m_data.value(QStringLiteral("pid")).toDouble());
    if (pid != QCoreApplication::applicationPid() && tvc::platform::processIsRunning(pid)
        && tvc::platform::processExecutablePath(pid) == journal.text("program")) {
        say(log, QStringLiteral("an installer is still at work on %1").arg(journal.target()));
        return false;
    }
    say(log, QStringLiteral("an unfinished %1 of %2 was found (step %3)")
                 .arg(journal.text("operation"), journal.target(), journal.step()));
    if (journal.operation() == Operation::Uninstall) {
        // A folder not yet taken away stays; one being removed goes.
        if (isFolder(journal.target()) && !isFolder(journal.removing()))
            journal.reverse(log);
        else
            journal.complete(log);
    } else if (journal.newVersionInTarget()
               || (!QFileInfo::exists(journal.target()) && !isFolder(journal.aside()) && !journal.id().isEmpty()
                   && markerIn(journal.staging()) == journal.id() && QDir().rename(journal.staging(), journal.target()))) {
        // The new version stands in the folder (a first install's whole staged copy is put there).
        if (!journal.complete(log))
            journal.reverse(log);
    } else {
        journal.reverse(log);
    }
    journal.remove();
    return true;
}
