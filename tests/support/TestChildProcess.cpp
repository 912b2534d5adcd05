#include "TestChildProcess.h"

#include "SupportPaths.h"

namespace tvc::test {

QString peerExecProgram()
{
    return QStringLiteral(TVC_PEER_EXEC);
}

} // namespace tvc::test
