// The part of the program frame that records what the run has done to the
// disk, for the summary written once the terminal is given back. It has a
// header of its own so that a prompt whose arguments bear the names of the
// shared answers can record what it made without seeing the answers.
#ifndef FRAME_NOTES_H
#define FRAME_NOTES_H

// A directory made, an empty file made, a file written whole into a
// directory, a text file changed by putting in a line.
void note_dir(const char *dospath);
void note_empty(const char *dospath);
void note_written(const char *dir);
void note_changed(const char *dospath, const char *line);
// Something the user should know of once the run is over; the summary
// gives every warning of the run, in the order they came.
void note_warning(const char *what);
// The answers were saved to this host file.
void note_saved(const char *hostpath);
// A file a run that had stopped left behind (a work file, a probe), which
// this run has removed: a DOS name, made full here, or with `host` a host
// path as it is. "Removed A:\TOVIKNEW.TMP, left by a run that had
// stopped." goes into the log and into the summary, and a run without a
// screen says it on standard output at once, on a line of its own.
void note_leftover(const char *name, int host = 0);

// What a removal did: a file removed from a directory, a line taken out of
// a text file, the install directory removed, a file kept or a line left
// in with the reason.
void note_removed(const char *dir);
void note_dropped(const char *dospath, const char *line);
void note_rmdir(const char *dospath);
void note_kept(const char *dospath, const char *why);
void note_kept_line(const char *dospath, const char *line, const char *why);

#endif
