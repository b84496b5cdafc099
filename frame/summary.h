// The summary of a run: what it left on the disk, in plain lines, written
// after the terminal is given back at every end, so that something of the
// run stays in the terminal. It is kept up to date as the run goes, so a
// break finds it ready.
#ifndef FRAME_SUMMARY_H
#define FRAME_SUMMARY_H

enum {
    END_BREAK,   // stopped by Ctrl-C or a signal (until told otherwise)
    END_DONE,    // the installation (or the removal) completed
    END_FATAL,   // a fatal error
    END_CANCEL,  // cancelled at a question
};

// Only the warnings, on standard error, when on; the whole summary on
// standard output otherwise. A run without a screen (unattended) that a
// break or an error ends writes there what it had done too, each line
// after "tovset: ". Stays set for later runs.
void summary_quiet(int on, int unattended = 0);

// The run removes an installation, when on: its summary tells what went
// and what was kept, and a finished removal's headline is the message
// given to summary_end. Stays set for later runs.
void summary_removal(int on);

// A fresh record for a new run.
void summary_start();

// How the run ends, and for a fatal end its message. A fatal end after a
// cancel is the cancel's own message, and stays a cancel.
void summary_end(int how, const char *msg);

// The look for a line of AUTOEXEC.BAT that sets RUVCAD after the new first
// line setting it to `value`: DOS takes that later line when it runs the
// file, which the summary warns of, with the line's number in the file as
// the edit leaves it. Started before the edit (or a dry run's reading of
// the file), fed each line as it is read (set_look is a look for addline
// and addline_scan), and ended with the file's DOS name.
struct dline;
void set_look_start(const char *value);
void set_look(const dline *l);
void set_look_end(const char *apath);
// The first bytes of the lines set_look may take for one setting RUVCAD:
// it passes over every other line but a dropped one, and may be shown only
// these (addline_scan's `first`).
extern const char set_first[];

// The DOSBox configuration `file` (its host name) got `line` (DOS text)
// in its [autoexec] section, or with `taken_out` lost it.
void note_dosbox(const char *file, const char *line, int taken_out = 0);

// A warning about the DOSBox configuration, in UTF-8 (it names host
// files as they are), given after the others.
void summary_dosbox(const char *msg);

// The text as it stands.
const char *summary_text();

#endif
