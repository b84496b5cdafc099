// STUB
#include "filework.h"
void copyfile(const char *, const char *) {}
void makelisp() {}
void addline(short, const char *, const char *) {}
