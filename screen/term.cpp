// STUB
#include "console.h"
#include <stdlib.h>
// Draws nothing and reads no keys; only con_end acts, through exit.
void con_open() {}
void con_update() {}
int con_getkey() { return CON_EOF; }
void con_restore() {}
void con_end(int status) { exit(status); }
