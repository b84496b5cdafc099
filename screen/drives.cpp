// STUB: replaced by the drive table.
#include "drives.h"
void drv_clear() {}
int drv_map(char, const char *) { return 0; }
void drv_from_env() {}
int drv_start(const char *) { return 0; }
char drv_current() { return 'C'; }
int drv_mapped(char) { return 0; }
