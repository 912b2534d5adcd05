/*
 * Supplies the helper path that TestChildProcess::start runs ahead of a found program.
 */
#include "TestChildProcess.h"

#include "SupportPaths.h"

namespace tvc::test {

QString peerExecProgram()
{
    return tvc::test::treePath(TVC_PEER_EXEC);
}

} // namespace tvc::test
