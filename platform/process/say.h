// Everything the program writes on standard output and standard error
// goes through here, in UTF-8, so that a console on any host shows the
// characters and no line is left to a stream's own idea of the code page.
#ifndef PLATFORM_PROCESS_SAY_H
#define PLATFORM_PROCESS_SAY_H

#include <stdarg.h>
#include <stdio.h>

// f is stdout or stderr. 0, or EOF when the stream refused the text.
int say(FILE *f, const char *text);
__attribute__((format(printf, 2, 3))) int sayf(FILE *f, const char *fmt, ...);
__attribute__((format(printf, 2, 0))) int vsayf(FILE *f, const char *fmt, va_list ap);

// The run's log, which sits above: every line written on standard error
// through say is handed to fn as well (SAY_ERR), whole, in UTF-8 and
// without its end, and so is each say_note (SAY_NOTE). nullptr: none.
enum { SAY_ERR, SAY_NOTE };
void say_copy(void (*fn)(int kind, const char *line));
// Text for standard error whose lines the log has in lines of its own
// already (the summary): written without the copy.
int say_uncopied(FILE *f, const char *text);
// A line for the log alone (UTF-8), of something the run shows on the
// screen or on standard output only (a wait for another run).
void say_note(const char *line);

// What is held for standard output handed on now, as a line is ended.
void say_flush();

// What is held for standard output handed on, and the errno of the first
// write there that failed since the last call: EPIPE when its reader has
// gone, 0 when every line went out.
int say_out_failed();

#endif
