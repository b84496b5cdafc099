// What the test builds add to the platform layer: faults of the disk, the
// heap's counts and a failing allocation, holds of a run at a chosen point
// and a look at each wait between two tries of a lock. Only the unit test
// binaries and the installer's test build (tovset-hooks) link these; the
// installer users run has none of them.
//
// The faults and the holds sit between the file layer and the host's file
// access (hostfs_hooks.cpp, put over the host's calls with the linker's
// --wrap), so the file layer takes its own path, the kernel's copy
// included. They match host paths: a name matches where it stands as
// whole names at the end of a path or before a separator, without regard
// to case and with either separator ("TOVIK.TMP" and "ruvcad\tovik.hlx"
// match .../RUVCAD/TOVIK.HLX and .../TOVIK.TMP; "" matches every path).
#ifndef PLATFORM_HOOKS_HOOKS_H
#define PLATFORM_HOOKS_HOOKS_H

#include <stddef.h>
#include <stdint.h>

// Make reads or writes of the files whose host path matches `name` fail,
// as a bad sector or a full disk would, once `after` more bytes of them
// have gone through (one count for all such files, the kernel's copies
// counted too; a write failure is ENOSPC, a read failure EIO). The bytes
// before it are read or written. A fault stays until nullptr turns it off.
void dfault_read(const char *name, int64_t after);
void dfault_write(const char *name, int64_t after);
// Every sync of a file, or of a directory, whose host path matches `name`
// answers with errno `err` instead of the host: EIO as a failing disk,
// EINVAL as a file system that cannot sync. nullptr turns it off.
void dfault_sync(const char *name, int err);

// Make calls of the host's file contract fail as a disk, a mount or the
// system would: the call named `call` ("host_remove", "host_trylock"; ""
// for any) about a file whose host path matches `name`, at the nth such
// call from now (from 1), and with `from_on` each such call after it as
// well, answers -1 (or what the call answers for a failure) with errno
// `err`, without asking the host. A failed close still lets its handle go,
// as the system's own does. A name that starts with a separator is a
// whole path, matched as it is. One such fault at a time; a call of
// nullptr turns it off.
void dfault_call(const char *call, const char *name, long nth, int from_on, int err);
// The calls the fault set last has failed so far.
long dfault_struck();

// Called with each call of the host's file contract, before it is made:
// its name and the host path it is about (a handle's file; "" for none).
// nullptr: none.
void hook_calls(void (*fn)(const char *call, const char *path));

// The handles open through the host's file contract now, every kind of
// open counted (files, locks, appends, the new file beside another), with
// the host path of one of them in `path` when there is any.
int hook_open_files(char *path, size_t n);
// Close every one of them, as the end of the process would.
void hook_close_files();

// Every kernel copy refused (on), as between two file systems or on a host
// without one: the layer then moves the bytes by blocks. The kernel copies
// that moved bytes since the last reset, counted either way.
void dno_kcopy(int on);
long hook_kcopies();

// Called before each wait between two tries of a lock, with the number of
// such waits since it was set; a test lets its own hold go from there.
// nullptr: none.
void hook_naps(void (*fn)(int n));

// Every fault, hold and nap hook off, as at the start.
void hooks_reset();

// The heap (heap_hooks.cpp, in the product's heap's place).
void heap_fail_at(long n);  // make the n-th take from now fail (0: none)
long heap_takes();          // takes since the last heap_reset
long heap_live();           // blocks taken and not given back
void heap_reset();          // give back every live block, zero the counts

// Where a test holds a run from outside, through the environment, the
// first time the run gets there (the host's hold.cpp says how it waits):
//   TOVSET_HOLD_EDIT  once a file that held something is emptied by its
//                     opening for a rewrite (a user's file, in an edit);
//   TOVSET_HOLD_COPY  once bytes have gone into a file opened to be
//                     written whole while another is open to be read from
//                     its start (a copy, in its first step).
void host_hold(const char *where);

#endif
