// The host's process contract: the command line, the environment, the
// home directory, the host's drive letters and the two standard streams.
// win32/ implements it; POSIX and the in-memory twin's builds share
// stdproc.cpp beside it, on the C library alone.
#ifndef PLATFORM_PROCESS_HOSTPROC_H
#define PLATFORM_PROCESS_HOSTPROC_H

#include <stddef.h>

// C names, the same on every host, as the file contract has them.
extern "C" {

// The command line in UTF-8, as every host's paths are: where the host
// holds it in another form (Windows: UTF-16), argc and argv are replaced
// by a copy made from that form; elsewhere they stay as they are.
void host_args(int *argc, char ***argv);
// The environment variable `name` in UTF-8 into out: 1, 0 when it is not
// set, -1 when it does not fit in n bytes or has no UTF-8 form.
int host_env(const char *name, char *out, size_t n);
// The user's home directory (HOME; on Windows HOME, else USERPROFILE)
// into out, as host_env answers.
int host_home(char *out, size_t n);
// 1 where the host has drive letters of its own (Windows), whose drives
// are then the DOS drives not mapped otherwise.
int host_letters();
// The n bytes of UTF-8 text on standard output (err 0) or standard error
// (err 1): a console shows the characters they spell whatever its code
// page; to a file or a pipe the bytes go as they are. 0, or -1 when the
// stream refuses them.
int host_say(int err, const char *text, size_t n);

}  // extern "C"

#endif
