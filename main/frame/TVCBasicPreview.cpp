#include "TVCBasicPreview.h"

TVCBasicPreview::TVCBasicPreview(QWidget *parent, Qt::WindowFlags flags) : TVCQTDisplay(parent, flags)
{
    setMouseTracking(true);
}
