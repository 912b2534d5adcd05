#include "Browser.h"

namespace tvc::browser {

Browser::~Browser() = default;

} // namespace tvc::browser
