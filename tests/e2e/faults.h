// Faults under a whole installation in the terminal: a sandbox with an
// installation disk and a drive C: made from the demo ones, the default
// road run through to its end, and the rule no fault may break: the
// user's text files whole (old or new, or the new content in TOVIK.TMP
// and the screen saying so), no copy or loader file reported done that
// is not, every failure on the screen.
#ifndef TESTS_E2E_FAULTS_H
#define TESTS_E2E_FAULTS_H

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/installer.h"

// Where the run's files lie, relative to the sandbox's root.
extern const char fault_install_dir[];  // C/RUVCAD
extern const char fault_autoexec[];     // C/AUTOEXEC.BAT
extern const char fault_acadlsp[];      // C/ACADR13/COMMON/SUPPORT/ACAD.LSP
extern const char fault_work[];         // disk/tovik.tmp

// The files a run starts with, each as a path relative to the disk or to
// drive C: and its bytes: the demo's, the installer under test as
// TOVSET.EXE, RUV_LOGO.SLD and ACAD.LSP made long enough that their copy
// and their rewrite take several of the layer's 128 KiB blocks.
struct fault_files {
    std::vector<std::pair<std::string, std::string>> disk, c;
    std::string source(const std::string &product) const;  // a disk file's bytes
};
const fault_files &fault_demo();

// The loader file the default run writes, from a run of its own (once);
// empty when that run failed.
const std::string &fault_loader();

// What the default run leaves in the two text files.
std::string new_autoexec(const std::string &old);
std::string new_acadlsp(const std::string &old);

// A session with the files put in place under a root given in its real
// form (no link in it), as a tracer names the files it sees.
struct fault_sandbox {
    e2e_session s;
    e2e_run r;
    std::string root;  // real form of s.dir
    std::string at(const std::string &rel) const
    {
        return root + "/" + rel;
    }
};
void fault_sandbox_init(fault_sandbox *b, const fault_files &f);

// Start the run and answer every question with Enter (both edits, all
// defaults); false when the first question never comes.
bool fault_start(fault_sandbox *b);

enum fault_end { END_NONE, END_FATAL, END_COMPLETE, END_RETRY, END_GONE };
// Wait until the run shows its end (a fatal message, the completion
// message or the write-protect retry, with the key still to press) or
// has ended by itself (killed); the screen as it was left.
fault_end fault_wait_end(fault_sandbox *b, pane *p);
// Press a key at the end shown and give the exit status.
int fault_finish(fault_sandbox *b);

// Check the rule on the run's end: the screen it left, and whether it was
// killed (then no message could be shown).
void expect_nothing_lost(const fault_sandbox &b, const fault_files &f, const std::string &loader,
                         const pane &p, bool killed);

// Whether the machine lets us run a command: its status is 0.
bool fault_can(const std::vector<std::string> &argv, std::string *why);

#endif
