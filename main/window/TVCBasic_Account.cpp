/*
 * Hands out the stored update check result without starting a check.
 */
#include "TVCBasic.h"

int TVCBasic::getCheckUpdateResult() const
{
    return m_checkUpdateResult;
}
