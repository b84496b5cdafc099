// Files by DOS path, in text or binary mode, through the layer's own
// buffered streams. Text mode reads CR LF as one newline (a lone CR stays a
// CR) and stops at a Ctrl-Z; it writes each newline as CR LF. Binary mode
// translates nothing. Sizes and counts are 64-bit.
//
// Writes are buffered: a write that fails on the disk may only show at the
// next flush, so dclose (or dsync) is where a writer learns of it. A stream
// on which a read or write failed stays failed.
#ifndef PLATFORM_FILES_DOSFILE_H
#define PLATFORM_FILES_DOSFILE_H

#include <stddef.h>
#include <stdint.h>

struct dfile;

// mode: "r", "w", "rb", "wb" ("rt", "wt" as "r", "w"), and after that
// one of three letters:
//   x  (writing) make a new file: nothing is opened, and errno is EEXIST,
//      when anything at all stands under the name (a file, a directory, a
//      link, even one to nothing); no link is ever followed.
//   f  (writing) only an existing file: one missing is not made.
//   o  (writing) as f, but not emptied: the writes go over its bytes from
//      its start, and what lies past the last of them stays (Windows, and
//      a drive in an image, empty it as f does).
// Opening for writing otherwise empties an existing file and creates a
// missing one. Only a regular file is opened, and opening never waits: a
// FIFO, a device or a socket is refused (EINVAL), and so is a directory.
// nullptr when it cannot be opened; errno says why.
dfile *dopen(const char *path, const char *mode);
// Flushes and closes. 0, or -1 if any write, the flush or the close failed.
int dclose(dfile *f);
int dgetc(dfile *f);  // next character, or -1 at the end
// The next line of f into buf (n bytes) without its newline: as much of it
// as fits, the rest of a longer one passed over, and *cut (when given) 1
// then. 1 for a line, 0 at the end of the file.
int dgetline(dfile *f, char *buf, size_t n, int *cut);
int dputc(int c, dfile *f);          // c as unsigned char, or -1 on failure
int dputs(const char *s, dfile *f);  // >= 0, or -1 on failure
int64_t dlength(dfile *f);           // a regular file's size, or -1 (e.g. a device)
int derror(dfile *f);                // 1 after a failed read or write
// The errno of the failed read or write, 0 when none failed. dclose and
// dsync of a stream a write failed on leave it in errno too.
int dreason(dfile *f);
// Close a file being written without putting what was written in its
// place where that can be had: inside a disk image the file stays as it
// was; a host file is closed as it stands.
void dabandon(dfile *f);

// Flush, and to the disk. 0, or -1 when a write or the sync failed. A file
// system that cannot sync at all (it answers EINVAL or ENOTSUP) is taken
// as done: there is nothing more to be had from it.
int dsync(dfile *f);

// Move up to n bytes from `from` to `to`, both binary, as a loop of dgetc
// and dputc would, in whatever way is fastest; n < 0 means up to the end of
// `from`. Returns the bytes that reached `to`'s file (nothing is left
// waiting in its buffer); fewer than n when `from` ended early or a read
// or write failed (derror on each stream tells which).
int64_t dcopy(dfile *to, dfile *from, int64_t n);

// What a line copy shows of each line of the text as it passes, in order:
// its number in `from` (from 1), its text without the line end (the whole
// of it, or of a line longer than DL_HEAD its first DL_HEAD bytes), how it
// ended, and whether it was left out. Valid only during the call.
enum { DL_HEAD = 512 };
enum { DL_END_NONE, DL_END_LF, DL_END_CRLF };  // the last line may have none
struct dline {
    int64_t no;
    const char *text;
    long n;     // bytes at text
    int whole;  // text is the whole line
    int end;
    int dropped;
};

// Copy the lines of text stream `from` to text stream `to`, as a loop of
// bounded line reads and dputs would with a line buffer of any size: each
// line goes out ended by one newline (a last line without one gets it),
// lines of any length pass whole, and every line whose text is the n
// characters at `drop` (n < 4000; none when drop is nullptr) is left out.
// Each byte is looked at once, however long its line. With `look`, each
// line is shown to it as it passes; with `to` nullptr nothing is written
// (the same pass, only looked at). 0, or -1 when a read or a write failed
// (derror on each stream tells which) or the streams are not both text.
int dcopy_lines(dfile *to, dfile *from, const char *drop, long n,
                void (*look)(const dline *l) = nullptr);

// The pass of dcopy_lines without its writes, for a look that needs only
// some lines: it is shown every line whose first byte is one of `first`
// (every line with `first` nullptr), every line equal to the n characters
// at `drop`, every line not ended by CR LF, and maybe others; the numbers
// are those of dcopy_lines. The count of lines read, or -1 as dcopy_lines.
int64_t dscan_lines(dfile *from, const char *drop, long n, const char *first,
                    void (*look)(const dline *l));

// 1 when text stream f's text ended at a Ctrl-Z that dcopy_tail has not
// passed on yet (what follows it is no text).
int dtext_cut(dfile *f);

// After text stream `from` has been read to a Ctrl-Z: that Ctrl-Z and
// every byte after it, to the file's end, go to `to` as they are (nowhere
// with `to` nullptr). A file whose one Ctrl-Z is its last byte has nothing
// after its text, and gives nothing. The bytes passed on, or -1 when a
// read or a write failed.
int64_t dcopy_tail(dfile *to, dfile *from);

// From now on hand what is written to `f` to the disk as it goes, without
// waiting for it: a later dsync, or the flush a file system may make at the
// close of a rewritten file, then has little left to wait for, and the
// disk works while the program does. 0, or -1 (nothing changes) where the
// host cannot.
int dwriteback(dfile *f);

// Close every open stream and lock handle and give back the buffers kept
// for the next streams: the end of a run, or the start of one.
void dcloseall();

// A sync's result as the layer takes it, for streams and directories
// alike: r, or 0 when the host cannot sync there at all (errno EINVAL or
// ENOTSUP: some FUSE and network mounts), for then there is nothing more
// to be had from it.
int sync_taken(int r);

#endif
