// Stands in for the unattended runs until they are built.
#include <stdio.h>

#include "tovset/unattended.h"

int run_unattended(const options *)
{
    fputs("tovset: unattended runs are not built in yet\n", stderr);
    return 2;
}
