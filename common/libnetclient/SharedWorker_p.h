#pragma once
// A worker whose manager carries requests of many submissions, up to its group's share count.

#include "Worker_p.h"

namespace tvc::http {

class SharedWorker : public Worker {
    Q_OBJECT

public:
    SharedWorker();
};

} // namespace tvc::http
