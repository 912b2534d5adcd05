/*
 * Hands the arguments to setup_main and returns its exit code.
 */
#include "setup-main.h"

int main(int argc, char **argv)
{
    return setup_main(argc, argv);
}
