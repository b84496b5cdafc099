// The installation actions: the loader file, the copies and the edits,
// and the names and lines they make.
#ifndef TOVSET_ACTIONS_H
#define TOVSET_ACTIONS_H

struct answers;

// The eleven files of the installation disk, in the order they are copied.
enum { PRODUCTS = 11 };
extern const char *const product_file[PRODUCTS];

void install_files(answers *a);

// The line each edit puts in, for the install directory `dir` (the SET
// line has it in capitals), into out (81 bytes).
void set_line(const char *dir, char *out);

// The DOS name of `name` in the directory `dir`, into out (ANS_BUF + 16
// bytes); out.
const char *in_dir(const char *dir, const char *name, char *out);

// The file of this run that --log names, which the run cannot read or
// change while it writes its record there, or nullptr; *reads (where
// given) 1 when the run only reads that file. The answers file is one of
// them too. Either way the log learns of it: it is let go, or its lines
// go out from here on.
const char *log_clash(const answers *a, int removing, const char *answers_file, int *reads);
void load_line(char *out);

#endif
