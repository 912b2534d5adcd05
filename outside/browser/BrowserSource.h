#pragma once
// The libobs source "browser_source": a web page of "width" x "height" (a local file or an
// address) rendered off screen on the application's thread and drawn from a texture. Script
// events come in through the procedure "dispatch_js_event" (obs_source_dispatch_cef_js); the
// page's messages go out as the signal "sub_web_receive" (string "msg"). With "reroute_audio"
// the page's audio and video elements play through a private "ffmpeg_source" whose audio the
// source outputs as its own.

struct obs_source_info;

// Registers the type with libobs.
void browser_source_register();
// At the module's unload: the pages' engine profile goes on the application's thread once the
// pages have gone.
void browser_source_unload();
