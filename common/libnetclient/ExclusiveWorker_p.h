#pragma once
// A worker that carries the requests of one submission only.

#include "Worker_p.h"

namespace tvc::http {

class ExclusiveWorker : public Worker {
    Q_OBJECT

public:
    ExclusiveWorker();
};

} // namespace tvc::http
