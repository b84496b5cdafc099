// The names of a file step's files and its fatal end: a full DOS name
// made of a directory and a file name, and one message naming the file,
// of the form every file error has.
#ifndef FILEWORK_FAIL_H
#define FILEWORK_FAIL_H

enum {
    CANNOT_OPEN_READ,   // "Error - cannot open %s for reading, TOVSET cancelled."
    CANNOT_OPEN_WRITE,  // "Error - cannot open %s for writing, TOVSET cancelled."
    CANNOT_READ,        // "Error - cannot read %s, TOVSET cancelled."
    CANNOT_WRITE,       // "Error - cannot write %s, TOVSET cancelled."
    ALREADY_THERE,      // "Error - %s already exists, TOVSET cancelled.", and
                        // why it is left alone on the next row
    ALREADY_THERE_ONE,  // the same first row alone: nobody's only copy
    CANNOT_REMOVE,      // "Error - cannot remove %s, TOVSET cancelled."
    KEPT_FOR,           // the same first row, then "It holds the whole new
                        // content of %s; copy it there, then delete it."
};

// Format the message with `name` into er_msg, on a second row "The new
// content is in %s." with `kept` when that is given (for KEPT_FOR, the
// file whose new content it is), give `held` back (it may hold the name)
// and end the run through er_exit. errno, as the call that failed left it,
// is the reason given with the message (0: no call failed, as for a source
// that ends early).
[[noreturn]] void file_fail(int what, const char *name, void *held, const char *kept = nullptr);

// `dir`, one backslash and `name`, in a buffer taken from the heap and
// given back by the caller. A directory that already ends in a separator
// (a drive's root) gets no second one. The buffer holds 80 characters and
// the terminator, or more when the name is longer: a name is never cut.
// Calls mem_err when the buffer cannot be had.
char *full_name(const char *dir, const char *name);

#endif
