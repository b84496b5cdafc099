// The file work of an installation: the copies, the loader file and the
// line insertions. Each reports on its progress row and ends the run
// through er_exit on any failure.
#ifndef FILEWORK_FILEWORK_H
#define FILEWORK_FILEWORK_H

void copyfile(const char *fpath, const char *fnme);
void makelisp();
void addline(short locat, const char *fname, const char *string);

#endif
