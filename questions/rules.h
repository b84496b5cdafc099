// The rules the prompts judge answers by, for answers that come from
// elsewhere (an answers file) and must be judged the same way: the
// prompts and the settling of a file's answers both call these.
#ifndef QUESTIONS_RULES_H
#define QUESTIONS_RULES_H

enum {
    // The longest install directory, drive and colon included, for which
    // every line later built from it fits ANS_MAX characters whole: the
    // proposed "\n\n    SET RUVCAD=" line, 17 characters before it, is the
    // tightest.
    DIR_MAX = 63,
};

// 1 when the root of drive `letter` (either case) exists; the root's
// path goes into root (4 bytes).
int drive_ok(char letter, char *root);

// 1 for a command name: one or more ASCII letters and digits.
int cmd_name_ok(const char *s);

// The install directory as the directory question composes it from the
// drive letter and an answer (empty: def): drive, colon, a
// backslash unless the answer begins with one, the answer; into out (81
// bytes). 0, or -1 when it would pass 63 characters or holds a name DOS
// could not reach or make (a device among them).
int dir_compose(const char *letter, const char *answer, const char *def, char *out);

// The directory a missing one is made as, one level at a time: the names
// of the answer between its backslashes (doubled and trailing ones drop
// out). Start with out (81 bytes) holding the drive and colon and s at
// the answer; each call appends the next level to out and returns 1, or
// returns 0 when there is none left.
int dir_next_level(char *out, const char **s);

// The full path of fname in the directory answered (empty: def), as the
// file-location question forms it, into tpath (81 bytes, holding the
// answer on entry). 0, or -1 when it would pass 80 characters or holds
// a name DOS could not reach.
int file_compose(char *tpath, const char *def, const char *fname);

#endif
