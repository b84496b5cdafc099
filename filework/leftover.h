// A work file an earlier run left behind, judged by its record, and the
// words that stop a run at it: the same whichever check finds it, before
// the first write or in the edit itself.
#ifndef FILEWORK_LEFTOVER_H
#define FILEWORK_LEFTOVER_H

#include <stddef.h>

#include "platform/hostfs.h"

enum {
    LEFT_SAME,     // the file it is the new content of holds it already
    LEFT_OURS,     // the new content of a file this run's drives reach
    LEFT_OTHER,    // the new content of a file of another drive mapping
    LEFT_UNKNOWN,  // no record says whose it is
    LEFT_DAMAGED,  // the record says nothing that can be believed
};

enum { LEFT_NAME = 128 };

struct left_file {
    // Filled in by the caller: the names the words give, DOS names where
    // this run's drives reach the files (else the host paths as code page
    // 437 shows them).
    char work[LEFT_NAME], record[LEFT_NAME];
    // The record's file, as it says (for LEFT_SAME, LEFT_OURS, LEFT_OTHER).
    char dos[LEFT_NAME];
    char host[HOST_PATH];
};

// The record at the host path `record_host` read as it was written: one
// line of the changed file's full DOS name, a space and its host path,
// that agree (the same last name), naming a regular file or nothing (not
// a directory or a device), no control bytes, no ".." and nothing more. 1 with the names, 0 when there is no
// record, -1 when it is damaged.
int record_read(const char *record_host, char *dos, size_t dn, char *host, size_t hn);

// 1 when a work file stands at the host path `wh` that no live run holds
// (its record at `rh` is not locked), with the names the words give it and
// its record in l; 0 when there is none, or it is a live run's, which the
// caller leaves to that run.
int left_unheld(const char *wh, const char *rh, left_file *l);

// What the work file at `work_host` is, by the record at `record_host`:
// LEFT_*. Without a record the file it is compared with is `mine` (this
// run's file, a host path; nullptr for none).
int left_judge(const char *work_host, const char *record_host, const char *mine, left_file *l);

// The words for a leftover of this kind, in one of three forms: the
// screen's rows ("Error - %s already exists, TOVSET cancelled." and the
// rows after it); the same words on one line, the record's host path in
// brackets after the file's name, for a run without a screen; or that line
// as the reason of a failed check ("%s already exists: it holds ...").
enum { LEFT_ROWS, LEFT_LINE, LEFT_REASON };
void left_text(int kind, const left_file *l, int form, char *out, size_t n);

// What the summary adds for a leftover of another drive mapping: the
// file's host path, which that run's C: stood for.
void left_note(int kind, const left_file *l);

// The name the words give the host path p: its DOS name where a drive of
// this run holds it and leads back to it, else the path as code page 437
// shows it.
void left_shown(const char *p, char *out, size_t n);
// The file `name` in the directory of the host path p, into out. 0 or -1.
int left_beside(const char *p, const char *name, char *out, size_t n);
// A leftover at host path p taken away, on the disk too, and said
// ("Removed NAME, left by a run that had stopped."), `shown` naming it.
// 0, or -1 when it could not be removed.
int left_remove(const char *p, const char *shown);

// 1 when the two host files hold the same bytes.
int host_same_bytes(const char *a, const char *b);

#endif
