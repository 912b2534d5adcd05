// Preloaded into a program, ends it once the loader has bound every symbol and run the libraries'
// initialisers, before the program's own: the loader's work then stands alone.
#include <unistd.h>

__attribute__((constructor)) static void stop(void)
{
    _exit(0);
}
