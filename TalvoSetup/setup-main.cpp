#include "setup-main.h"

#include "CommonFunctions.h"
#include "NamedEvent.h"
#include "SetupArguments.h"
#include "SetupCore.h"

#include <tracelog.h>
#include <tvc-version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCodec>

#include <cstdio>

namespace {

int askWithBox(const QString &title, const QString &text, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, title, text);
    QPushButton *accept = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *decline = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(decline);
    box.setEscapeButton(decline);
    box.exec();
    return box.clickedButton() == accept ? SetupCore::AnswerYes : SetupCore::AnswerNo;
}

void alertWithBox(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox::warning(nullptr, title, text);
}

} // namespace

int setup_main(int argc, char **argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QApplication app(argc, argv);
    tvc_log_init("TalvoSetup", "", TVC_VERSION_TEXT, "talvo-setup");
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("installer started"));

    SetupCore core;
    core.setAskFunction(askWithBox);
    core.setAlertFunction(alertWithBox);

    QCommandLineParser parser;
    parser.process(app);
    const SetupArguments arguments = parseSetupArguments(parser.positionalArguments());
    core.setArgumentPath(arguments.argumentPath);
    core.setMode(arguments.mode);

    // The lock goes with the process, so a crashed installer does not block the next one.
    bool otherInstance = false;
    const auto instance = tvc::platform::NamedEvent::create(QStringLiteral("TalvoSetUpSharedMemory"), &otherInstance);
    if (!instance) {
        CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("start installer again"));
        const QString text = QObject::tr("Already running").arg(QStringLiteral("Talvo Cast"));
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        tvc_log_cleanup();
        return -1;
    }

    QObject::connect(&core, &SetupRunner::setupFinished, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    if (arguments.mode == 1)
        QMetaObject::invokeMethod(&core, [&core] { core.startUninstall(); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(&core, [&core] { core.startInstall(); }, Qt::QueuedConnection);
    app.exec();
    const int code = core.exitCode();
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("installer ends with %1").arg(code));
    tvc_log_cleanup();
    return code;
}
