#pragma once
// The per-platform stream policies, as far as the stop of a stream uses them: the outro of the
// built-in policy library.

#include <QString>

class TVCServerStreamHandler {
public:
    // Made on first use.
    static TVCServerStreamHandler *instance();

    // The outro of the policy of key "talvo": the clip as a file the engine can open (written
    // out of the built-in resources into the policy library folder) and the policy's
    // "timeoutMs". False, with path empty, when the policy or its clip is missing.
    bool getOutroPolicy(QString &path, int &timeoutMs);

private:
    TVCServerStreamHandler() = default;
};
