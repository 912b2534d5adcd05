#include "BrowserAlias.h"

namespace tvc::browser {

BrowserAlias::~BrowserAlias() = default;

void BrowserAlias::done(int code)
{
    onDone(code);
}

} // namespace tvc::browser
