#pragma once
// Becoming another user in a test's child process, to play a stranger at a local socket.

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace tvc::test {

// The user "nobody".
constexpr uid_t kOtherUid = 65534;
// The throw-away user (no account, no groups) that a test program which needs an unprivileged user
// runs as when started as root (TVC_TEST_UNPRIVILEGED, TestEnvironment).
constexpr uid_t kRunnerUid = 65532;

// Becomes kOtherUid while keeping the right to pass folder and file permissions, so the sockets of
// the test's private folders stay reachable: only the credentials the kernel reports change.
// False where the machine does not allow it (the test is not run as root).
inline bool becomeOtherUser()
{
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUid, kOtherUid, kOtherUid) != 0
        || ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
        return false;
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = 1u << CAP_DAC_OVERRIDE;
    return ::syscall(SYS_capset, &header, data) == 0 && ::getuid() == kOtherUid;
}

} // namespace tvc::test
