// The question sequence and the installation actions, and what passes
// from the one to the other.
#ifndef TOVSET_INSTALL_H
#define TOVSET_INSTALL_H

struct answers {
    char *apath;   // ANS_BUF: full path of AUTOEXEC.BAT
    char *lpath;   // ANS_BUF: full path of ACAD.LSP
    char *buf;     // ANS_BUF: formatting buffer
    int modauto;   // 'Y' or 'N'
    int autolsp;   // 'Y' or 'N'
    int create;    // 'Y' when a missing AUTOEXEC.BAT or ACAD.LSP is made empty
    int dosbox;    // the DOSBox question: 'Y', 'N', or 0 when it was not asked
};

// The eleven files of the installation disk, in the order they are copied.
enum { PRODUCTS = 11 };
extern const char *const product_file[PRODUCTS];

// The run answers and the blank lines, taken from the heap for the whole
// run (a failed take ends it), the blanks filled.
void take_run_buffers(answers *a);

void ask_questions(answers *a);
// Whether the DOSBox configuration of --dosbox runs the AUTOEXEC.BAT of
// the answers: the question to ask about it in ask_questions, and what
// the run tells of it afterwards.
enum { DBX_NONE, DBX_RUNS, DBX_NOT_RUN, DBX_OTHER };
int dosbox_judge(const char *apath);
void dosbox_warn(const answers *a);
// For a dry run or a removal: the lines the change of the configuration
// would drop, and with add where `line` would go in; 1 when its
// [autoexec] holds `line`.
void dosbox_list(const char *line, int add);
int dosbox_has(const char *line);
void install_files(answers *a);

// The line each edit puts in, for the install directory `dir` (the SET
// line has it in capitals), into out (81 bytes).
void set_line(const char *dir, char *out);

// The DOS name of `name` in the directory `dir`, into out (ANS_BUF + 16
// bytes); out.
const char *in_dir(const char *dir, const char *name, char *out);

// The file of this run that --log names, which the run cannot change
// while it writes its record there, or nullptr. Either way the log learns
// of it: it is let go, or its lines go out from here on.
const char *log_clash(const answers *a);
void load_line(char *out);

#endif
