// The installer's process entry: take the terminal and the drive table
// from the host, then run. Arguments are ignored.
#include "platform/screen/console.h"
#include "platform/files/drives.h"
#include "tovset/tovset_main.h"

int main()
{
    con_open();
    drv_from_env();
    tovset_main();
}
