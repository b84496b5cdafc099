// The record of a run that --log FILE keeps, for the administrator to
// keep or send on: plain UTF-8 lines added to the end of FILE, one an
// event, each beginning with the local time in ISO 8601 with its offset
// from UTC. Each line goes out in one write, so that runs adding to one
// log at the same time interleave whole lines. Until log_open every call
// does nothing, so the run's paths call these without asking.
#ifndef FRAME_RUNLOG_H
#define FRAME_RUNLOG_H

struct answers;

// Open the log (a regular file or a new name; nothing that could block).
// 0, or -1 with "tovset: --log FILE: reason" on standard error. From here
// on, every end through con_end writes the end line.
int log_open(const char *file);

// The first line: the version and the command line as given.
void log_start(int argc, char **argv);

// Every mapped drive with its host directory, and the current drive.
void log_drives();

// The answers the run goes by (DOS text), each with whether it was the
// question's default. given[key] (in the order of the answers file's
// keys) is 1 for an answer given, 0 for one left to its default; nullptr: an answer on the screen, taken as the
// default when it is the default's value.
void log_answers(const answers *a, const int *given);

// A step begins on the DOS name `dosname` ("Copy", "Make directory"...);
// log_done writes it whole, with its host path, once it is done. A step
// that a fatal error or a break ends is written with that end.
void log_step(const char *what, const char *dosname);
void log_done();
// The same for a step on a host file (the DOSBox configuration), named as
// the host names it.
void log_host_step(const char *what, const char *hostname);
// A step that is already done when it is told of, and a file or a
// directory a removal keeps, with why.
void log_made(const char *what, const char *dosname);
void log_kept(const char *dosname, const char *why);

// A warning, and a fatal message (DOS text); err, when not 0, the errno
// of the call that failed, whose reason follows the message's first row.
// A step begun and not done ends with the fatal message. Every line the
// run writes on standard error comes here too, as it is, from log_open
// on: a warning (after "warning: ") as a warning, anything else as an
// error.
void log_warning(const char *text);
void log_error(const char *text, int err = 0);
// The same for a text in UTF-8 (host names in it), after the event word
// ("warning", "error", "note").
void log_utf8(const char *event, const char *text);
// Something the run did beside its steps (DOS text), with the host path
// of the DOS name `dosname` (or the host path `host` as it is) in
// brackets after `text`, and `rest` after that: "note Removed A:\X.TMP
// (/mnt/a/X.TMP), left by a run that had stopped."
void log_note(const char *text, const char *dosname, const char *host, const char *rest);

// 1 when the host file `file`, or the file of the DOS name `dosname`,
// is the log: a file the run changes cannot be it.
int log_is(const char *file);
int log_is_dos(const char *dosname);

// The run has made sure the log is none of its files: the lines held so
// far go out, and every later one at once. Or it is one of them: the log
// is let go unwritten, and taken away when its open made it.
void log_ready();
void log_drop();

// The last line, with the status the process ends with.
void log_end(int status);

#endif
