#include "TVCDrawPenDataMgr.h"

TVCDrawPenDataMgr *TVCDrawPenDataMgr::instance()
{
    static TVCDrawPenDataMgr manager;
    return &manager;
}

void TVCDrawPenDataMgr::OnVideoReset(uint32_t cx, uint32_t cy)
{
    m_cx = cx;
    m_cy = cy;
}

void TVCDrawPenDataMgr::Release()
{
    m_cx = 0;
    m_cy = 0;
}
