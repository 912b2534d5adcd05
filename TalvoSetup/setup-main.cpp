#include "setup-main.h"

#include "CommonFunctions.h"
#include "NamedEvent.h"
#include "Registry.h"
#include "SetupArguments.h"
#include "SetupCore.h"
#include "SetupLanguages.h"
#include "SetupMain.h"
#include "SetupRecords.h"
#include "SetupStatistics.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QTextCodec>

#include <cstdio>

int setup_main(int argc, char **argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QApplication app(argc, argv);
    CommonFunctions::initLog();
#ifdef TVC_TEST_HOOKS
    // Test builds: only programs started under this HOME are the product's (tests run beside others).
    if (qEnvironmentVariableIsSet("TVC_SETUP_OWN_HOME_ONLY"))
        CommonFunctions::setProcessFilterSeam(CommonFunctions::startedUnderOwnHome);
#endif

    app.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/skin/logo.svg")));
    QFile css(QStringLiteral(":/css/WindowStyle.css"));
    if (css.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
    CommonFunctions::writeLog(QStringLiteral("INFO"), CommonFunctions::getOsInfo());

    SetupMain window;
    window.core()->setVersion(CommonFunctions::getCurrentVersion());
    // The page chooses its first language from these as it is prepared.
    window.setTranslators(SetupLanguages::loadTranslators(app.applicationDirPath() + QStringLiteral("/translations")));
    QCommandLineParser parser;
    parser.process(app);
    const SetupArguments arguments = parseSetupArguments(parser.positionalArguments());
    window.core()->setArgumentPath(arguments.argumentPath);
    window.setMode(arguments.mode);

    // The lock goes with the process, so a crashed installer does not block the next one.
    bool otherInstance = false;
    const auto instance = tvc::platform::NamedEvent::create(QStringLiteral("TalvoSetUpSharedMemory"), &otherInstance);
    if (!instance) {
        CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("start installer again"));
        QString text = QObject::tr("Already running");
        if (text.contains(QLatin1String("%1")))
            text = text.arg(QStringLiteral("Talvo Cast"));
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        window.showAlert(QObject::tr("Notice"), text, nullptr);
        CommonFunctions::cleanupLog();
        return -1;
    }

    // A run that was killed is finished or reversed before this one looks at the installation.
    if (window.core()->recoverUnfinishedRuns())
        window.setMode(arguments.mode);
    if (!window.core()->recoveryLeft().isEmpty()) {
        // Nothing more is done over a run that could not be settled.
        CommonFunctions::writeLog(QStringLiteral("Error"), window.core()->recoveryLeft());
        std::fprintf(stderr, "%s\n", window.core()->recoveryLeft().toLocal8Bit().constData());
        window.showAlert(QObject::tr("Notice"), window.core()->recoveryLeft(), nullptr);
        CommonFunctions::cleanupLog();
        return 2;
    }

    // Started early, so that the region label is in before the run's report.
    CommonFunctions::getVarnoString();
    // The version before this run: a finished run over an earlier one is an update.
    const QString installedVersion = CommonFunctions::getInstalledVersion();
    window.show();
    app.exec();
    const int code = window.exitCode();
    // An update that did not succeed (failed, refused, declined or closed) left the earlier
    // version in place, and its studio was closed for it: it starts again, and tells the user why.
    if (code != 0 && window.core()->isUpdateRun()) {
        QString reason = window.core()->endReason();
        if (reason.isEmpty())
            reason = code == 2 ? QStringLiteral("the update installer failed")
                               : QStringLiteral("the update installer was closed before it finished");
        const QString unwritten = SetupRecords::writeUpdateNote(window.core()->version(), reason);
        if (!unwritten.isEmpty())
            CommonFunctions::writeLog(QStringLiteral("Error"), QStringLiteral("the update's note cannot be written: ") + unwritten);
        if (window.startInstalledLauncher())
            CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("update not installed (%1): the earlier version started")
                                                                  .arg(reason));
    }
    CommonFunctions::sendSetupResult(code, window.core()->mode(), installedVersion);
    // The update's files (this installer among them) are of no use once it has run.
    // Only the launcher's own package folder: no other folder a command line names is removed.
    const QString package = QDir::cleanPath(CommonFunctions::getUserConfigDir() + QStringLiteral("/updates/package"));
    if (window.core()->isUpdateRun() && code != 3
        && QDir::cleanPath(QFileInfo(window.core()->argumentPath()).absoluteFilePath()) == package) {
        CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("update files removed %1")
                                                              .arg(QDir(package).removeRecursively() ? 1 : 0));
    }
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("installer ends with %1").arg(code));
    CommonFunctions::cleanupLog();
    return code;
}
