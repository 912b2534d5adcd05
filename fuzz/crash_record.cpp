// The crash record "TalvoCast/crashDump/crash.json", and the ".bak" copy libobs falls back to,
// as start-up reads them (one input holds both, cut at a line "--"): the session record marks an
// unclean end of the last run and writes this run's session, then the report of the last crash
// reads it. However damaged the record was, this run's session is recorded.

#include "FuzzSupport.h"

#include "TVCAction.h"
#include "crash-record.h"
#include "file-helpers.h"
#include "paths.h"

#include <QCoreApplication>
#include <QFile>

namespace {
QString g_record;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_record = tvc_get_talvo_subpath(QStringLiteral("crashDump/crash.json"));
    // Reports go out at once instead of queueing for a sender that never comes.
    tvc_action_sender_ready();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QList<QByteArray> parts = tvc::fuzz::splitParts(data, size, 2);
    tvc::fuzz::writeFile(g_record, parts.at(0));
    tvc::fuzz::writeFile(g_record + QStringLiteral(".bak"), parts.at(1));
    QFile::remove(g_record + QStringLiteral(".tmp"));

    WriteCrashSessionRecord();
    ReportLastCrash();
    QJsonObject record;
    if (!tvc_read_json(record, g_record)
        || record.value(QStringLiteral("currentTalvo")).toObject().value(QStringLiteral("pid")).toDouble()
               != double(QCoreApplication::applicationPid()))
        tvc::fuzz::fault("this run's session is not in the record");
    return 0;
}
