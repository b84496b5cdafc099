// Full DOS names of the files the file work writes: a directory and a name
// in one heap buffer.
#ifndef FILEWORK_FULLNAME_H
#define FILEWORK_FULLNAME_H

// `dir`, one backslash and `name`, in a buffer taken from the heap and
// given back by the caller. A directory that already ends in a separator
// (a drive's root) gets no second one. The buffer holds 80 characters and
// the terminator, or more when the name is longer: a name is never cut.
// Calls mem_err when the buffer cannot be had.
char *full_name(const char *dir, const char *name);

#endif
