// The DOSBox configuration of --dosbox as the run sees it: whether it
// runs the AUTOEXEC.BAT of the answers, and its SET line.
#ifndef TOVSET_DOSBOX_ASK_H
#define TOVSET_DOSBOX_ASK_H

struct answers;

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

#endif
