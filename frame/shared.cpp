/*
 * Holds the run's shared pointers, null at start, and its fatal-message buffer.
 */
#include "frame/shared.h"

char *drive, *path, *ctname, *tkname, *bl1, *bl;
char er_msg[400];
