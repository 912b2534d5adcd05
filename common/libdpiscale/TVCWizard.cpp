#include "TVCWizard.h"

// Out of line, so that the interface's type information lives in the library once and a page's
// dynamic cast works from every module.
TVCWizard::~TVCWizard() = default;
