// Test peer: a camera source's side in a process of its own, to be killed by the test. It holds
// the alive event of the guid, starts the session with its pipe ends, prints the session's pid
// and waits. Arguments: session program, guid, status file.
#include "NamedEvent.h"
#include "PipeIO.h"
#include "SessionSpawn.h"

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const std::string guid = argv[2];
    auto alive = tvc::platform::NamedEvent::create(QString::fromStdString(guid + "camera_source_alive"));
    PipeServer pipes;
    if (!alive || !pipes.Create())
        return 3;
    int childWrite = -1, childRead = -1;
    pipes.GetChildHandles(childWrite, childRead);
    const pid_t session = SpawnSessionProcess(
        argv[1],
        {guid, "1.0.0", "s", "u", "", argv[3], "0", "Camera", std::to_string(::getpid()), std::to_string(childRead),
         std::to_string(childWrite), "p", "t", "u2", "0", "0"},
        {childRead, childWrite});
    if (session <= 0)
        return 4;
    std::printf("%d\n", static_cast<int>(session));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
