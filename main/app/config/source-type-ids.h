#pragma once
// The one table of the program that maps the Windows-only stock source ids the studio names to
// the Linux ids that do the same job here.

// The Linux id of a Windows-only id (audio capture, text, window and screen capture); any other
// id, null included, comes back unchanged.
const char *tvc_linux_source_id(const char *id);
