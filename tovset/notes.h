// The part of the program frame that records what the run has done to the
// disk, for the summary written once the terminal is given back. It has a
// header of its own so that a prompt whose arguments bear the names of the
// shared answers can record what it made without seeing the answers.
#ifndef TOVSET_NOTES_H
#define TOVSET_NOTES_H

// A directory made, an empty file made, a file written whole into a
// directory, a text file changed by putting in a line.
void note_dir(const char *dospath);
void note_empty(const char *dospath);
void note_written(const char *dir);
void note_changed(const char *dospath, const char *line);
// A removal took a line out of a text file; it removed a file or a
// directory.
void note_dropped(const char *dospath, const char *line);
void note_removed(const char *dospath);
// The answers were saved to this host file.
void note_saved(const char *hostpath);

#endif
