#include "low.h"

#ifdef LOW_INCLUDES_HIGH
#include "high.h"
#endif

int lowValue()
{
    return 1;
}
