#include "setup-main.h"

#include "CommonFunctions.h"
#include "NamedEvent.h"
#include "Registry.h"
#include "SetupArguments.h"
#include "SetupCore.h"
#include "SetupLanguages.h"
#include "SetupRecords.h"
#include "SetupMain.h"
#include "SetupStatistics.h"

#include <tracelog.h>
#include <tvc-version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>

int setup_main(int argc, char **argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QApplication app(argc, argv);
    tvc_log_init("TalvoSetup", "", TVC_VERSION_TEXT, "talvo-setup");
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("installer started"));

    app.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/skin/logo.svg")));
    QFile css(QStringLiteral(":/css/WindowStyle.css"));
    if (css.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(css.readAll()));

    // The language goes in before the window, whose texts are translated as it is built.
    const auto translators = SetupLanguages::loadTranslators(app.applicationDirPath() + QStringLiteral("/translations"));
    const QString language = SetupLanguages::getInitialLanguageName(
        translators, SetupRecords::getInstallLanguage().toInt(), QLocale::system());
    int languageId = 1033;
    if (const auto translator = translators.value(language)) {
        app.installTranslator(translator.data());
        languageId = SetupLanguages::getLanguageLcid(translator->language());
    }
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral(" set lang %1 lang CID %2").arg(language).arg(languageId));

    SetupMain window;
    window.core()->setLanguageLcid(languageId);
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
        tvc_log_cleanup();
        return -1;
    }

    // Started early, so that the region label is in before the run's report.
    CommonFunctions::getVarnoString();
    // The version before this run: a finished run over an earlier one is an update.
    const QString installedVersion =
        tvc::platform::registryValue(SetupRecords::uninstallKey(), QStringLiteral("DisplayVersion")).toString();
    window.show();
    app.exec();
    const int code = window.exitCode();
    CommonFunctions::sendSetupResult(code, window.core()->mode(), installedVersion);
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("installer ends with %1").arg(code));
    tvc_log_cleanup();
    return code;
}
