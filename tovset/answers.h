// The answers file: one "key = value" line an answer, "#" comment lines
// and blank lines. What an interactive run can save and an unattended run
// replays.
#ifndef TOVSET_ANSWERS_H
#define TOVSET_ANSWERS_H

#include <stddef.h>

enum {
    AK_DRIVE,
    AK_DIRECTORY,
    AK_CT_NAME,
    AK_TK_NAME,
    AK_AUTOEXEC,
    AK_AUTOEXEC_DIR,
    AK_ACADLSP,
    AK_ACADLSP_DIR,
    AK_CREATE,
    AK_DOSBOX,
    AK_WORK_DIR,
    ANSWER_KEYS,
};
extern const char *const answer_key[ANSWER_KEYS];

enum {
    AF_VALUE_MAX = 200,   // characters of a value; any answer is shorter
    AF_LINE_MAX = 1024,   // characters of a line
    AF_FILE_MAX = 65536,  // bytes of a whole file
};

struct answer_file {
    char value[ANSWER_KEYS][AF_VALUE_MAX + 1];  // as given, in code page 437, blanks around it gone
    int line[ANSWER_KEYS];                      // where it was given; 0: not given
};
enum { SET_LINE = -1 };  // the line of an answer given with --set

// Read the answers of `text` (n bytes of UTF-8; `name` is the file's name
// for the messages); each value is kept as DOS text. Each bad line (no
// "=", an unknown or repeated key, a value its key never takes or DOS
// cannot hold, a control character, a line too long) is reported
// on standard error as "tovset: NAME:LINE: reason". The number of bad
// lines: 0 when all are good.
int answers_parse(const char *name, const char *text, size_t n, answer_file *af);

// The same for the host file `file`, or standard input for "-", which the
// messages call "standard input" (answers_name); one that cannot be read
// is reported too and counts as a bad line.
int answers_read(const char *file, answer_file *af);
const char *answers_name(const char *file);

// One answer of --set ("KEY=VALUE", blanks allowed around either), over
// the file's line for that key or beside the file's answers; checked as
// a line of the file is, its messages naming "--set KEY". 0, or 1 when
// it is bad.
int answers_set(const char *kv, answer_file *af);

// 'Y' or 'N' for a yes/no value (y, yes, n, no in any case), 0 for any
// other.
int yes_no(const char *v);

// The answers file of a run with these answers, into out (n bytes, as
// much as fits and a terminator); its whole length, as snprintf gives it,
// or SIZE_MAX for a value longer than AF_VALUE_MAX. The answers are DOS text,
// the file UTF-8. directory is the install directory without its drive;
// autoexec_dir and acadlsp_dir are written only when their edit was chosen,
// dosbox_autoexec when it was asked and work_dir when it was given.
struct answer_values {
    char drive;
    const char *directory, *ct_name, *tk_name;
    int autoexec;  // 'Y' or 'N'
    const char *autoexec_dir;
    int acadlsp;  // 'Y' or 'N'
    const char *acadlsp_dir;
    int create;            // 'Y' or 'N'
    int dosbox;            // 'Y' or 'N', 0 when it was not asked
    const char *work_dir;  // nullptr when none was given
};
size_t answers_format(const answer_values *v, char *out, size_t n);

// Write the answers file to the host path `file` whole or not at all.
// 0, or -1 with a message for standard error in msg (n bytes).
int answers_write(const char *file, const answer_values *v, char *msg, size_t n);

// Whether `file` can take the answers: a regular file (links followed) or
// a new name, in a directory that takes a new file. 0, or -1 with the
// reason on standard error ("tovset: FILE: reason").
int answers_save_ok(const char *file);

#endif
