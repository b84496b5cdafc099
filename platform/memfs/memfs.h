// The in-memory twin of host file access, which the crash-state tests and
// the fuzz targets link instead of the host's file system: one tree of
// directories and files in memory under POSIX paths, no links, no special
// files. Every operation that changes the disk is logged, and the log is
// what a power cut could leave: the states of a cut after any number of
// its operations can be built.
#ifndef PLATFORM_MEMFS_MEMFS_H
#define PLATFORM_MEMFS_MEMFS_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// Nothing but the root, no open handle, an empty log, "/" current.
void mem_reset();
// Set up, unlogged and as if long on the disk: a directory, or a file with
// these bytes, and every directory on the way to it. 0 or -1.
int mem_mkdirs(const char *p);
int mem_put(const char *p, const std::string &bytes);
// The bytes of a file as the program sees them now; false when there is
// no file there.
bool mem_get(const char *p, std::string *bytes);
void mem_cwd(const char *p);  // what host_cwd answers
// Every regular file as the program sees it now: path (in lower case, as
// DOS names match) to bytes.
std::map<std::string, std::string> mem_files();
// The handles open now.
int mem_handles();

enum mem_kind {
    MEM_CREATE,    // a new file's name in `dir`
    MEM_MKDIR,     // a new directory's name in `dir`
    MEM_REMOVE,    // a name taken from `dir`
    MEM_RENAME,    // a name in `dir` given to another node in one step
    MEM_WRITE,     // bytes into a file at `off`
    MEM_TRUNCATE,  // a file cut to `off` bytes
    MEM_SYNC,      // a file's data to the disk
    MEM_SYNCDIR,   // a directory's names to the disk
};

struct mem_op {
    int kind;
    int node;  // the file or directory the operation is about
    int dir;   // for names: the directory holding the name
    std::string name;
    int64_t off;
    std::string bytes;
};

// The operations since the last mem_mark (or reset), in their order.
const std::vector<mem_op> &mem_log();
// What stands now is on the disk: the base of every crash state, and the
// log starts again.
void mem_mark();
// Called before each logged operation with its index in the log, so that a
// test sees what the screen showed when a cut came just before it.
void mem_onop(void (*fn)(size_t op));
// A disk of `size` bytes (0: room without end, as after mem_reset) that
// hands out room in blocks of `block` bytes: a file takes its bytes' whole
// blocks and a directory one, a write past the room left fails with ENOSPC
// after what fits, and host_room tells what is left and the block.
void mem_room(int64_t size, int64_t block);
// The twin's machine is "twin" and its process 4242 (host_machine,
// host_pid); another process of it, `pid`, lives too (0: none does).
// mem_reset makes it none.
void mem_alive(long pid);
// A file system that gives no locks (on), as some network mounts: every
// lock asked for is refused with ENOLCK. mem_reset turns it off.
void mem_nolocks(bool on);
// The file at p cannot be removed (EPERM), as in a directory that only
// takes additions; nullptr: every file can. mem_reset clears it.
void mem_keep(const char *p);
// Another program holds its image lock on the file at p (as an emulator
// would): host_lock_image answers 1 for it. nullptr: none; mem_reset
// clears it.
void mem_image_held(const char *p);

// The file at p is a disk image, kept by sectors: of its writes since its
// last sync a power cut may leave any subset, each write whole (the image
// code writes its metadata a sector at a time, so each such write is one
// sector; a longer one is the data of clusters no entry names yet, which
// counts as one unit). mem_reset clears it.
void mem_sectors(const char *p);

// The states a power cut just before operation k of the log can leave,
// by the model of crash-consistency studies: everything before the last
// sync of a file is on the disk, and of its later writes and truncates any
// first few (any subset, for a file kept by sectors); every name made or
// removed in a directory after its last sync may or may not be there,
// each on its own (the names of new files that nothing moves or takes
// away again all together: each decides only whether its own file is
// there). The free choices are numbered:
// choice i takes a value from 0 to ranges[i] - 1.
std::vector<int> mem_crash_ranges(size_t k);
// The regular files of one such state: path (in lower case, as DOS names
// match) to bytes.
std::map<std::string, std::string> mem_crash_image(size_t k, const std::vector<int> &choice);
// One file of such a state, for a large image whose states would cost a
// whole tree each: the file at `to` (made if missing, unlogged as by
// mem_put, its room reused) holds the bytes the file at `from` has in it.
// `from` must have stood at the last mark under that name. 0 or -1.
int mem_crash_into(size_t k, const std::vector<int> &choice, const char *from, const char *to);

#endif
