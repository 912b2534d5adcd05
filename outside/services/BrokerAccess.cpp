/*
 * Rewrites the broker's access file from a list of grants and returns success only after the
 * broker has shown that it works by the new rules. The steps build on each other: the grants are
 * filtered and turned into text, the file is written, the broker process gets SIGHUP, and a
 * message is echoed on a topic that did not exist in the former file. That topic carries a fresh
 * random mark, so an echo cannot come from older rights. A failing step ends the run with its
 * reason in error.
 */
#include "BrokerAccess.h"

#include "BrokerClient.h"
#include "HexText.h"
#include "ServicesApp.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <signal.h>

namespace {

// A file that cannot be opened reads as empty text, which the callers below turn into a refusal.
std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The broker of the pid file, told to read its files again; only a running mosquitto is
// signalled, never a process that took over a stale number.
bool reloadBroker(const std::string &pidFile, std::string &error)
{
    const std::string text = readText(pidFile);
    char *end = nullptr;
    // The end pointer tells "no digits" from a number. Values up to 1 are refused because kill()
    // treats 0 and negative numbers as process groups, and 1 is the init process.
    const long pid = std::strtol(text.c_str(), &end, 10);
    if (pid <= 1 || end == text.c_str()) {
        error = "no process id in " + pidFile;
        return false;
    }
    // The kernel ends comm with a newline, which must go before the comparison. For a process that
    // has ended the name is empty and so does not match.
    std::string name = readText("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    if (name != "mosquitto") {
        error = "process " + std::to_string(pid) + " of " + pidFile + " is no running mosquitto";
        return false;
    }
    if (::kill(pid_t(pid), SIGHUP) != 0) {
        error = std::string("cannot signal the broker: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool BrokerAccess::usableName(const std::string &name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // Spaces and line breaks are excluded, so a name cannot end its "user" line and begin a rule
    // of its own. The explicit ranges also refuse non-ASCII bytes, whatever the locale.
    for (const char c : name) {
        const bool usable = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                            || c == '_' || c == '.' || c == '@';
        if (!usable)
            return false;
    }
    return true;
}

bool BrokerAccess::apply(const nlohmann::json &broker, const std::vector<Grant> &grants, int timeoutMs,
                         std::string &error)
{
    const std::string aclFile = ServicesApp::text(broker, "aclFile");
    if (aclFile.empty())
        return true;
    const std::string service = ServicesApp::text(broker, "user").empty() ? "service" : ServicesApp::text(broker, "user");
    unsigned char random[8];
    if (RAND_bytes(random, sizeof random) != 1) {
        error = "no random generation mark";
        return false;
    }
    // The services' account reads only this file's own mark, by which the change is seen.
    const std::string mark = "talvo/services/acl/" + hexText(random, sizeof random);
    // Grouped by user, with duplicates dropped: grants (anna, 12), (anna, 15), (anna, 12) become
    // one "user anna" block with two topic lines. The digits-only test on videoSeq keeps the
    // wildcards '+' and '#' and the separator '/' out of the topic.
    std::map<std::string, std::set<std::string>> readable;
    for (const Grant &grant : grants) {
        // A name the file cannot hold, or the services' own, gets nothing.
        if (usableName(grant.user) && grant.user != service && !grant.videoSeq.empty()
            && grant.videoSeq.find_first_not_of("0123456789") == std::string::npos)
            readable[grant.user].insert(grant.videoSeq);
    }
    std::string acl = "# The live-status broker's rights, written by talvo-services: each user reads the topics of\n"
                      "# their own running broadcasts only.\n"
                      "user " + service + "\ntopic write talvo/live/#\ntopic readwrite " + mark + "\n";
    for (const auto &[user, seqs] : readable) {
        acl += "\nuser " + user + "\n";
        for (const std::string &seq : seqs)
            acl += "topic read talvo/live/" + seq + "/#\n";
    }
    if (!ServicesState::writeAtomically(aclFile, acl)) {
        error = "cannot write " + aclFile;
        return false;
    }
    if (!reloadBroker(ServicesApp::text(broker, "pidFile"), error))
        return false;
    BrokerClient client(broker);
    // SIGHUP is handled at the broker's own pace, so the echo keeps trying until timeoutMs. After
    // a timeout the new file stays in place; only its confirmation is missing.
    if (!client.echo(mark, timeoutMs)) {
        error = "the broker " + client.address() + " did not take the new rights in time";
        return false;
    }
    return true;
}
