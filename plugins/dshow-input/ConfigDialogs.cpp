#include "ConfigDialogs.h"

namespace dshowinput {

// least form: the module installs no dialog presenter yet, so OpenDialog returns at once and no
// device thread can be holding a dialog; the presenter on the main thread comes with its close.
bool CloseConfigDialogs(int32_t)
{
    return false;
}

} // namespace dshowinput
