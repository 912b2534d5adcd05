#pragma once
// The studio's virtual camera output "virtualcam_output": it writes the program's frames as NV12
// into the camera's frame queue, writes the size file for cameras opened later, and serves the
// camera pipe, raising "vcam_auto_start" when a program opens the camera while it is off,
// "vcam_client_new" for every program and "vcam_auto_stop" when the last one it started for leaves.

void register_virtualcam_output();
