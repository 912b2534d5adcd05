#pragma once
// The side tables of obs-ext that hold weak references of outputs (stock libobs outputs raise no
// "destroy"): each drops the entries of outputs already destroyed, with their weak references.
// obs_ext_release_gone_outputs calls them all.

void obs_ext_prune_output_flags();   // obs-ext-outputs.cpp
void obs_ext_prune_replay_outputs(); // obs-ext-replay.cpp
void obs_ext_prune_start_rates();    // obs-ext-output-figures.cpp
