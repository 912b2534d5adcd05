#pragma once
// The shared badge icon of motion resources.

class QIcon;

// Loads the shared motion badge icon once.
void tvc_motion_icon_init();
const QIcon &tvc_motion_icon();
