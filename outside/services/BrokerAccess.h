#pragma once
// The message broker's read rights: one ACL file in which the services' account may publish the
// live topics and each user may read the topics of their own running broadcasts only. The broker
// reads the file again on SIGHUP; a change counts once the broker delivers a message on a topic
// that only the new file opens.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class BrokerAccess {
public:
    struct Grant {
        std::string user;
        std::string videoSeq;
    };

    // Writes the file "aclFile" of the broker document ("mqtt"), has the broker whose process id
    // is in "pidFile" read it and waits until it did (timeoutMs). False, with the reason in
    // error, when a step fails. Without an "aclFile" there is nothing to do (true).
    static bool apply(const nlohmann::json &broker, const std::vector<Grant> &grants, int timeoutMs,
                      std::string &error);
    // A user name the ACL file can hold: 1 to 64 letters, digits, '-', '_', '.' or '@'.
    static bool usableName(const std::string &name);
};
