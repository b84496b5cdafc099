// STUB
#include "dosfile.h"
// Answers every file call with a fixed result and touches no disk: dopen yields no stream, so
// callers take their cannot-open path before the stream calls matter.
dfile *dopen(const char *, const char *) { return nullptr; }
int dclose(dfile *) { return 0; }
int dgetc(dfile *) { return -1; }
int dputc(int, dfile *) { return -1; }
int dputs(const char *, dfile *) { return -1; }
char *dgets(char *, int, dfile *) { return nullptr; }
long dlength(dfile *) { return -1; }
int derror(dfile *) { return 0; }
int dsync(dfile *) { return 0; }
int dexists(const char *) { return 0; }
int dmkdir(const char *) { return -1; }
int dremove(const char *) { return -1; }
int dsame(const char *, const char *) { return 0; }
void dcloseall() {}
// Zero bytes is a short copy for any n except 0.
long dcopy(dfile *, dfile *, long) { return 0; }
void dfault_read(const char *, long) {}
void dfault_write(const char *, long) {}
