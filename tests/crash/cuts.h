// The states a power cut can leave in the twin's files (platform/memfs),
// for the crash-state tests: every cut point of the log since mem_mark,
// and at each every choice of what the cut kept, or past a number of open
// units a sample of them; and the progress rows that had said
// "Completed." when each cut came.
#ifndef TESTS_CRASH_CUTS_H
#define TESTS_CRASH_CUTS_H

#include <stddef.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The regular files of one state: path (in lower case) to bytes.
typedef std::map<std::string, std::string> cut_image;

struct cut_figures {
    long points = 0, states = 0;
    size_t most = 0;   // the most open units (free choices) of one cut
    long sampled = 0;  // the cut points whose states were sampled
};

// Every state of a cut before each operation of the log given to `check`
// as the cut point and the choice (mem_crash_ranges), which says what is
// wrong with it ("" nothing). At a cut with at most `whole_up_to` open
// units every state; past that each unit lost or kept alone and in pairs
// against all the others kept or lost, and 256 states drawn at random.
// The first wrong state's fault, with where the cut came, or "" when none
// was; the figures in *fig.
std::string
each_choice(const std::function<std::string(size_t k, const std::vector<int> &choice)> &check,
            cut_figures *fig, size_t whole_up_to = 12);
// The same with each state's files (and with them after the fault).
std::string each_cut(const std::function<std::string(size_t k, const cut_image &)> &check,
                     cut_figures *fig, size_t whole_up_to = 12);

std::string cut_lower(std::string s);  // ASCII letters in lower case, as the states' paths
std::string print_state(const cut_image &img);

// A text file of `lines` CR LF lines after the line `first`, long enough
// that a rewrite of it takes several writes, so that a cut can leave any
// number of them.
std::string long_text(const char *first, int lines);

// The rows seen: done_rows[k] holds the progress rows (trimmed) that said
// "Completed." when operation k of the log came. rows_clear before a run,
// rows_watch as mem_onop's observer during it, and once more with
// mem_log().size() after it for a cut after its end.
extern std::vector<std::set<std::string>> done_rows;
void rows_clear();
void rows_watch(size_t op);

#endif
