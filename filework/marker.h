// Where a rewrite's work files are, noted beside the file it rewrites: a
// run killed in the middle of a rewrite may have made its work file
// anywhere (--work-dir), and a later run that changes the same file must
// find that file however it was started. While a file is rewritten a
// small marker, TOVIKTMP.WHR in the file's own directory, holds the file's
// host path and the host path of the work files' record (TOVIK.TMP stands
// beside that record). Where that directory takes no new file, the marker
// goes into the user's state directory instead, under a name made from
// the file's host path. Every run that changes a file looks in both
// places before its first write.
#ifndef FILEWORK_MARKER_H
#define FILEWORK_MARKER_H

#include <stddef.h>

// The user's state directory for the markers (a host path), "" for none:
// the driver sets it from the environment at a run's start.
void marker_state_dir(const char *host);

// Note that the file `fname` (a DOS name) is about to be rewritten with
// its work files' record at `record_host`. 0, or -1 when no marker could
// be made in either place (the rewrite goes on without).
int marker_make(const char *fname, const char *record_host);
// The marker marker_make made taken away again, on the disk too.
void marker_drop();
// No marker of this run's outstanding: the start of an edit.
void marker_forget();

// A marker of an earlier run for the file `fname`: in the file's own
// directory (where 0) or in the state directory (where 1). 1 with the
// record's host path it names and the marker's own host path, 0 when there
// is none (or it is another file's), -1 when one stands there that says
// nothing to be believed (its host path given).
int marker_find(const char *fname, int where, char *marker_host, char *record_host, size_t n);

#endif
