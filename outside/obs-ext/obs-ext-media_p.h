#pragma once
// Inside obs-ext: the media poll and the network flag of sources that are not extended.

#include <obs.h>

// Polls the source's media state from now on (a stock controllable media source).
void tvc_media_follow(obs_source_t *source);
// Keeps the flag for the query "network_off" and raises "network_changed".
void tvc_media_set_network_off(obs_source_t *source, bool off);
