#pragma once
// The installer's entry: returns its exit code (0 done, 1 cancelled, 2 failed with the earlier
// version kept, 3 closed before a result, -1 another installer runs).

int setup_main(int argc, char **argv);
