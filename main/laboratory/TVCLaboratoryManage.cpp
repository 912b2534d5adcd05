#include "TVCLaboratoryManage.h"

#include "tracelog.h"

#include <QFileInfo>

TVCLaboratoryManage *TVCLaboratoryManage::instance()
{
    static TVCLaboratoryManage manage;
    return &manage;
}

void TVCLaboratoryManage::initLaboratoryData()
{
    tvc_laboratory_log(QStringLiteral("init laboratory data, no downloaded laboratory"));
}

void TVCLaboratoryManage::checkDownloadedLabs()
{
    tvc_laboratory_log(QStringLiteral("check downloaded labs, catalogue is empty"));
}

bool TVCLaboratoryManage::loadLabPlugins(const QString &binPath) const
{
    if (m_testCheck)
        return m_testCheck(binPath);
    const QString baseName = QFileInfo(binPath).fileName().section(QLatin1Char('.'), 0, 0);
    if (!baseName.startsWith(QLatin1String("laboratory-")))
        return true;
    // A laboratory plug-in loads only while its lab is downloaded and switched on: none is.
    tvc_laboratory_log(QStringLiteral("load all module return the downloaded laboratory plugin object is %1 ,loaded is %2")
                           .arg(baseName, QStringLiteral("failed")));
    return false;
}

void TVCLaboratoryManage::setLoadCheckForTest(std::function<bool(const QString &binPath)> check)
{
    m_testCheck = std::move(check);
}

void tvc_laboratory_log(const QString &text)
{
    const QByteArray line = (QStringLiteral("laboratory status: ") + text).toUtf8();
    tvc_info(false, "LaboratoryModule", __FILE__, __LINE__, 1, "%s", line.constData());
}
