#pragma once
// The download of the motion and virtual-background catalogue. The resource service is not
// reachable from here, so a download only logs that it did not start.

#include <QString>

class TVCMotionNetwork {
public:
    static TVCMotionNetwork *instance();

    // Fetches the catalogue into the category index file categoryFile.
    void downloadList(const QString &categoryFile);

private:
    TVCMotionNetwork() = default;
};
