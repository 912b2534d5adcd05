// The main window's side of the help views: the stored update offer.
#include "TVCBasic.h"

QString TVCBasic::getUpdateFileUrl() const
{
    return m_updateFileUrl;
}

QString TVCBasic::getUpdateVersion() const
{
    return m_updateVersion;
}
