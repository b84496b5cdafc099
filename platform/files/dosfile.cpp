// The layer's own buffered streams. stdio would do for the modes, but it
// takes a buffer size only with a buffer the caller owns (given none, glibc
// uses the file's block size, mostly 4 KiB, whatever size is asked), and
// the installer moves files of any size: large blocks keep the number of
// system calls low, and text is scanned a block at a time.
#include "platform/files/dosfile.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fat/fat.h"
#include "platform/files/dosblock.h"
#include "platform/files/doslock.h"
#include "platform/files/dospath.h"
#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"

struct dfile {
    int h;         // host handle (-1 for a file inside a disk image)
    fatfile *ff;   // a file inside a disk image, or nullptr
    char letter;   // the image's drive
    int wr;        // open for writing (else for reading)
    int text;      // CR LF and Ctrl-Z translated
    int err;       // a read or write failed (its errno); the stream stays failed
    int eof;       // the end, or a Ctrl-Z, was reached: nothing more is read
    int zmet;      // text ended at a Ctrl-Z, which is at buf[len], with
    int64_t zlen;  // zlen bytes from it on read (the rest on the disk)
    char *buf;
    int64_t cap;
    int64_t pos, len;   // reading: buf[pos..len) not yet delivered (as on the
                        // disk; text is translated as it is delivered)
                        // writing: buf[0..len) waits to be written
    int early;          // hand what is written to the disk as it goes
    int64_t out, sent;  // bytes written to the host; of them handed to the disk
    dfile *prev, *next;
};

namespace {

// Big enough that a copy or a rewrite costs few system calls, small enough
// that a block just read is still in the processor's cache when it is
// scanned (twice this measured half as fast on a rewrite), and a little
// under 128 KiB, from which the C library (and a sanitizer's allocator)
// gives every block a mapping of its own, made and unmade, its pages
// faulted in anew, each time.
const int64_t BIG_BUF = 120 * 1024;
const int64_t SMALL_BUF = 4096;  // when the big one cannot be had
// A stream written through is handed to the disk in steps of this size:
// big enough that the disk gets long runs, small enough that most of the
// file is on its way by the time it is closed or synced.
const int64_t EARLY_STEP = int64_t{8} << 20;

dfile *open_list = nullptr;
// The big buffers of the last streams closed, kept for the next ones: a
// rewrite opens four streams, two at a time, and a fresh block of that
// size each time is a fresh mapping whose every page faults in again.
char *spare_bufs[2];

char *big_buf()
{
    for (char *&b : spare_bufs)
        if (b) {
            char *p = b;
            b = nullptr;
            return p;
        }
    return (char *)malloc((size_t)BIG_BUF);
}

void drop_buf(char *p, int64_t cap)
{
    if (cap == BIG_BUF)
        for (char *&b : spare_bufs)
            if (!b) {
                b = p;
                return;
            }
    free(p);
}

const char CTRL_Z = 0x1a;

// ---- raw blocks ----

int64_t raw_read(dfile *f, char *p, int64_t n)
{
    if (f->ff) {
        int64_t r = fat_read(f->ff, p, n);
        if (r < -1)
            errno = dvol_errno(f->letter, (int)r);
        return r < 0 ? -1 : r;
    }
    return host_read(f->h, p, n);
}

// Bytes written; fewer than n marks the stream failed.
// w more bytes reached the host's file, by a write or the kernel's copy.
void wrote(dfile *f, int64_t w)
{
    if (w <= 0)
        return;
    f->out += w;
    if (f->early && !f->ff && f->out - f->sent >= EARLY_STEP) {
        host_writeback(f->h, f->sent, f->out - f->sent);
        f->sent = f->out;
    }
}

int64_t raw_write(dfile *f, const char *p, int64_t n)
{
    int64_t w = f->ff ? fat_write(f->ff, p, n) : host_write(f->h, p, n);
    if (w < n)
        f->err = errno ? errno : EIO;
    wrote(f, w);
    return w;
}

int flush(dfile *f)
{
    if (!f->wr)
        return 0;
    if (f->len > 0 && !f->err)
        raw_write(f, f->buf, f->len);
    f->len = 0;
    if (f->err)
        errno = f->err;
    return f->err ? -1 : 0;
}

// Bytes into the write buffer, untranslated. 0 or -1.
int put(dfile *f, const char *p, int64_t n)
{
    if (!f->wr || f->err)
        return -1;
    while (n > 0) {
        if (f->len == 0 && n >= f->cap) {
            // a block as big as the buffer goes out directly
            return raw_write(f, p, n) == n ? 0 : -1;
        }
        int64_t k = f->cap - f->len;
        if (k > n)
            k = n;
        memcpy(f->buf + f->len, p, (size_t)k);
        f->len += k;
        p += k;
        n -= k;
        if (f->len == f->cap && flush(f) < 0)
            return -1;
    }
    return 0;
}

// Text: each newline goes out as CR LF.
int put_text(dfile *f, const char *p, int64_t n)
{
    if (!f->text)
        return put(f, p, n);
    while (n > 0) {
        const char *nl = (const char *)memchr(p, '\n', (size_t)n);
        int64_t k = nl ? nl - p : n;
        if (put(f, p, k) < 0)
            return -1;
        if (!nl)
            break;
        if (put(f, "\r\n", 2) < 0)
            return -1;
        p += k + 1;
        n -= k + 1;
    }
    return 0;
}

// Read more after what is not yet delivered, which moves to the front. In
// text mode the new bytes end at a Ctrl-Z, and nothing is read after it.
// 1 when something was added, 0 at the end or after a failure.
int refill(dfile *f)
{
    if (f->eof || f->err)
        return 0;
    int64_t keep = f->len - f->pos;
    if (keep > 0 && f->pos > 0)
        memmove(f->buf, f->buf + f->pos, (size_t)keep);
    f->pos = 0;
    f->len = keep;
    if (keep >= f->cap)
        return 0;
    int64_t r = raw_read(f, f->buf + keep, f->cap - keep);
    if (r < 0) {
        f->err = errno ? errno : EIO;
        return 0;
    }
    if (r == 0) {
        f->eof = 1;
        return 0;
    }
    if (f->text) {
        const char *z = (const char *)memchr(f->buf + keep, CTRL_Z, (size_t)r);
        if (z) {
            f->zmet = 1;
            f->zlen = r - (z - (f->buf + keep));
            r = z - (f->buf + keep);
            f->eof = 1;
        }
    }
    f->len = keep + r;
    dblock_done(r);  // a point where a break may stop the work
    return r > 0;
}

// Make at least two bytes available where the file has them: a CR is one
// newline with the LF after it, and that LF may still be on the disk.
// The bytes available.
int64_t avail2(dfile *f)
{
    while (f->len - f->pos < 2 && refill(f)) {
    }
    return f->len - f->pos;
}

// A file inside the volume of image drive `letter`: read, or written whole
// through a new chain that dclose puts in its place. -1 (h is none), with
// f->ff set, or without and errno saying why.
int open_inside(dfile *f, char letter, const char *path, int excl, int plain)
{
    fatvol *v = dvol_of(letter);
    f->letter = letter;
    if (!v) {
        errno = EIO;
        return -1;
    }
    f->ff = !f->wr  ? fat_open_read(v, path)
            : excl  ? fat_open_write(v, path, FAT_W_NEW)
            : plain ? fat_open_write(v, path, FAT_W_OLD)
                    : fat_open_write(v, path, FAT_W_ANY);
    if (!f->ff)
        errno = dvol_errno(letter, fat_error(v));
    return -1;
}

void unlink_stream(dfile *f)
{
    if (f->prev)
        f->prev->next = f->next;
    else
        open_list = f->next;
    if (f->next)
        f->next->prev = f->prev;
}

}  // namespace

dfile *dopen(const char *path, const char *mode)
{
    int bin = 0, text = 0, excl = 0, plain = 0, over = 0;
    if (!path || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
        errno = EINVAL;
        return nullptr;
    }
    for (const char *m = mode + 1; *m; m++) {
        int *flag = *m == 'b'   ? &bin
                    : *m == 't' ? &text
                    : *m == 'x' ? &excl
                    : *m == 'f' ? &plain
                    : *m == 'o' ? &over
                                : nullptr;
        if (!flag || *flag) {
            errno = EINVAL;
            return nullptr;
        }
        *flag = 1;
    }
    if ((bin && text) || ((excl || plain || over) && mode[0] != 'w') || excl + plain + over > 1) {
        errno = EINVAL;
        return nullptr;
    }
    // A file opened for writing may be made here, so it may not be a device.
    static dos_place at;
    if (dos_place_of(path, &at, mode[0] == 'w') < 0)
        return nullptr;

    dfile *f = (dfile *)calloc(1, sizeof *f);
    int64_t cap = BIG_BUF;
    char *buf = big_buf();
    if (!buf) {
        cap = SMALL_BUF;
        buf = (char *)malloc((size_t)cap);
    }
    if (!f || !buf) {
        free(f);
        drop_buf(buf, cap);
        errno = ENOMEM;
        return nullptr;
    }
    f->wr = mode[0] == 'w';
    f->text = !bin;
    switch (at.kind) {
    case DRV_IMAGE: f->h = open_inside(f, at.letter, at.path, excl, plain || over); break;
    default:
        if (excl)
            f->h = host_open_new(at.path);
        else if (plain || over)
            f->h = host_open_plain(at.path, over ? 2 : f->wr);
        else
            f->h = f->wr ? host_open_write(at.path) : host_open_read(at.path);
        break;
    }
    if (f->h < 0 && !f->ff) {
        int e = errno;
        free(f);
        drop_buf(buf, cap);
        errno = e;
        return nullptr;
    }
    f->buf = buf;
    f->cap = cap;
    f->next = open_list;
    if (open_list)
        open_list->prev = f;
    open_list = f;
    return f;
}

int dclose(dfile *f)
{
    if (!f)
        return -1;
    int r = flush(f);
    if (f->wr && f->err)
        r = -1;
    int e = f->wr ? f->err : 0;
    int c;
    if (f->ff && f->wr && r < 0) {
        fat_abandon(f->ff);  // the file stays as it was
        c = 0;
    } else if (f->ff && f->wr) {
        c = fat_commit(f->ff);
        if (c < -1)
            errno = dvol_errno(f->letter, c);
    } else {
        c = f->ff ? fat_close(f->ff) : host_close(f->h);
    }
    if (c < 0)
        r = -1;
    else if (e)
        errno = e;  // the write that failed says why

    unlink_stream(f);
    drop_buf(f->buf, f->cap);
    free(f);
    return r;
}

void dabandon(dfile *f)
{
    if (!f)
        return;
    if (f->ff && f->wr && !f->err)
        f->err = EINTR;
    int e = errno;
    dclose(f);
    errno = e;
}

void dcloseall()
{
    // A file inside an image that is still being written is given up, not
    // put in place: the end came before it was whole.
    for (dfile *f = open_list; f; f = f->next)
        if (f->ff && f->wr && !f->err)
            f->err = EINTR;
    while (open_list)
        dclose(open_list);
    dlock_closeall();
    // The next run starts without an earlier one's buffers.
    for (char *&b : spare_bufs) {
        free(b);
        b = nullptr;
    }
}

int dgetc(dfile *f)
{
    if (!f || f->wr)
        return -1;
    int64_t k = f->len - f->pos;
    if (k < 2 && f->text)
        k = avail2(f);
    else if (k < 1 && refill(f))
        k = f->len - f->pos;
    if (k < 1)
        return -1;
    const char *p = f->buf + f->pos;
    if (f->text && p[0] == '\r' && k >= 2 && p[1] == '\n') {
        f->pos += 2;
        return '\n';
    }
    f->pos++;
    return (unsigned char)p[0];
}

int dgetline(dfile *f, char *buf, size_t n, int *cut)
{
    int c = dgetc(f);
    if (cut)
        *cut = 0;
    if (c < 0)
        return 0;
    size_t k = 0;
    for (; c >= 0 && c != '\n'; c = dgetc(f)) {
        if (k + 1 < n)
            buf[k++] = (char)c;
        else if (cut)
            *cut = 1;
    }
    buf[k] = 0;
    return 1;
}

int dputc(int c, dfile *f)
{
    if (!f)
        return -1;
    char ch = (char)c;
    if (put_text(f, &ch, 1) < 0)
        return -1;
    return (unsigned char)ch;
}

int dputs(const char *s, dfile *f)
{
    if (!f || !s)
        return -1;
    return put_text(f, s, (int64_t)strlen(s)) < 0 ? -1 : 0;
}

int64_t dlength(dfile *f)
{
    if (!f)
        return -1;
    if (f->wr)
        flush(f);
    if (f->ff)
        return f->wr ? f->out : fat_size(f->ff);
    return host_size(f->h);
}

int derror(dfile *f)
{
    return f && f->err != 0;
}

int dreason(dfile *f)
{
    return f ? f->err : 0;
}

int dsync(dfile *f)
{
    if (!f)
        return -1;
    int r = flush(f);
    int e = errno;
    // Inside an image the file is put in place, synced, by dclose: until
    // then it is not the file's content at all.
    if (!f->ff && sync_taken(host_sync(f->h)) < 0)
        r = -1;
    else if (f->err)
        errno = e;  // the write that failed says why
    return r;
}

int dwriteback(dfile *f)
{
    if (!f || !f->wr || f->ff || host_writeback(f->h, 0, 0) < 0)
        return -1;
    f->early = 1;
    return 0;
}

int64_t dcopy(dfile *to, dfile *from, int64_t n)
{
    if (!to || !from || !to->wr || from->wr || n == 0)
        return 0;
    int64_t done = 0;
    if (to->text || from->text) {
        // not a copy of bytes: let the translation do its work
        while (n < 0 || done < n) {
            int c = dgetc(from);
            if (c < 0 || dputc(c, to) < 0)
                break;
            done++;
        }
        return done;
    }

    // From here every byte goes straight to the host, so the count
    // returned is the count that reached the file.
    if (flush(to) < 0)
        return 0;
    int64_t k = from->len - from->pos;
    if (n >= 0 && k > n)
        k = n;
    if (k > 0) {
        int64_t w = raw_write(to, from->buf + from->pos, k);
        from->pos += k;
        done += w;
        if (w < k)
            return done;
    }

    if (!from->eof && !from->err && !from->ff && !to->ff && host_plain(from->h) &&
        host_plain(to->h)) {
        const int64_t step = int64_t{1} << 30;
        int64_t moved = 0;
        while (n < 0 || done < n) {
            int64_t want = n < 0 || n - done > step ? step : n - done;
            int64_t c = host_kcopy(to->h, from->h, want);
            if (c <= 0) {
                // 0 after some bytes is the end; 0 at once may be a file
                // the kernel will not copy (some report a size of 0), and
                // an error may be a refusal: the blocks below tell which.
                if (c == 0 && moved > 0)
                    from->eof = 1;
                break;
            }
            wrote(to, c);
            moved += c;
            done += c;
        }
    }

    // The read blocks go through the destination's buffer, empty here.
    while (!from->eof && !from->err && (n < 0 || done < n)) {
        int64_t want = to->cap;
        if (n >= 0 && n - done < want)
            want = n - done;
        int64_t r = raw_read(from, to->buf, want);
        if (r < 0) {
            from->err = errno ? errno : EIO;
            break;
        }
        if (r == 0) {
            from->eof = 1;
            break;
        }
        int64_t w = raw_write(to, to->buf, r);
        done += w;
        if (w < r)
            break;
    }
    return done;
}

namespace {

// Out to the host: a block of some size straight from where it is, after
// what waits in the buffer; a small one into the buffer. 0 or -1.
int put_block(dfile *to, const char *p, int64_t n)
{
    if (n < to->cap / 4)
        return put(to, p, n);
    if (flush(to) < 0)
        return -1;
    return raw_write(to, p, n) == n ? 0 : -1;
}

}  // namespace

namespace {

// The line feeds of a read buffer, found 16 bytes at a time where the
// processor can and handed out in order, so that a short line costs no
// search of its own: `at` is the next byte to look at, `bits` the line
// feeds of the 16 bytes before it not yet handed out.
struct nl_scan {
    int64_t at;
    unsigned bits;
};

// The next line feed in b[..e) after those handed out, or -1.
int64_t next_nl(const char *b, int64_t e, nl_scan *s)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (;;) {
        if (s->bits) {
            int64_t i = s->at - 16 + __builtin_ctz(s->bits);
            s->bits &= s->bits - 1;
            return i;
        }
        if (e - s->at < 16)
            break;
        __m128i v = _mm_loadu_si128((const __m128i *)(b + s->at));
        s->bits = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf));
        s->at += 16;
    }
#endif
    const char *q = (const char *)memchr(b + s->at, '\n', (size_t)(e - s->at));
    if (!q) {
        s->at = e;
        return -1;
    }
    s->at = q - b + 1;
    return q - b;
}

// The writes of a line copy; nothing goes anywhere when it only looks.
int lines_out(dfile *to, const char *p, int64_t n)
{
    return !to || n == 0 ? 0 : put_block(to, p, n);
}

int end_out(dfile *to)
{
    return to ? put(to, "\r\n", 2) : 0;
}

// The first bytes of a line whose start has gone out, for the look, and
// the length of the line so far.
struct line_head {
    char b[DL_HEAD];
    long n;
    int64_t len;
};

void head_add(line_head *h, const char *p, int64_t n)
{
    int64_t k = DL_HEAD - h->n < n ? DL_HEAD - h->n : n;
    memcpy(h->b + h->n, p, (size_t)k);
    h->n += (long)k;
    h->len += n;
}

// Show the look a line whose text is in the buffer whole (len bytes at p),
// or, with mid, the one whose start is in the head.
void show(void (*look)(const dline *), int64_t no, const char *p, int64_t len, int mid,
          const line_head *h, int end, int dropped)
{
    dline l;
    l.no = no;
    l.end = end;
    l.dropped = dropped;
    if (mid) {
        l.text = h->b;
        l.n = h->n;
        l.whole = h->n == h->len;
    } else {
        l.text = p;
        l.n = len < DL_HEAD ? (long)len : (long)DL_HEAD;
        l.whole = len <= DL_HEAD;
    }
    look(&l);
}

// The line copy, and with `to` nullptr its pass without writes. With
// `some`, a line ended by CR LF whose start is in the buffer, that is not
// the one dropped and whose first byte `some` leaves out, is only counted:
// most lines of a long text are of no interest to a look that wants a few.
// The lines read, or -1.
int64_t copy_lines(dfile *to, dfile *from, const char *drop, long n, void (*look)(const dline *),
                   const unsigned char *some)
{
    if ((to && (!to->wr || !to->text)) || !from || from->wr || !from->text || n < 0 ||
        n >= SMALL_BUF - 96) {
        errno = EINVAL;
        return -1;
    }
    if (!drop)
        n = -1;  // no line has that length

    // The bytes are taken as they lie in the read buffer. A line that ends
    // in CR LF goes out as it came, so runs of such lines leave in one
    // block; only a dropped line, a line feed alone and a last line without
    // its end break a run. What is left at the end of the buffer without a
    // line end goes out before the next read when it is longer than `drop`
    // (it cannot be that line), so that no byte is searched twice: only a
    // piece short enough to be the line waits in the buffer for the rest.
    int mid = 0;  // the start of the current line has gone out
    line_head h;
    h.n = 0;
    h.len = 0;
    int64_t no = 0;
    for (;;) {
        char *b = from->buf;
        int64_t p = from->pos, e = from->len;
        int64_t run = p;  // b[run..p) goes out as it is
        nl_scan sc = {p, 0};
        for (;;) {
            int64_t i = next_nl(b, e, &sc);
            if (i < 0)
                break;
            int cr = i > p && b[i - 1] == '\r';
            if (some && cr && !mid && i - cr - p != n && !some[(unsigned char)b[p]]) {
                // only counted; with `to`, it goes out with its run
                no++;
                p = i + 1;
                continue;
            }
            int gone = !mid && i - cr - p == n && !memcmp(b + p, drop, (size_t)n);
            if (gone) {
                if (lines_out(to, b + run, p - run) < 0)
                    return -1;
                run = i + 1;
            } else if (!cr) {
                if (lines_out(to, b + run, i - run) < 0 || end_out(to) < 0)
                    return -1;
                run = i + 1;
            }
            no++;
            if (look) {
                if (mid)
                    head_add(&h, b + p, i - cr - p);
                show(look, no, b + p, i - cr - p, mid, &h, cr ? DL_END_CRLF : DL_END_LF, gone);
            }
            mid = 0;
            p = i + 1;
        }
        if (lines_out(to, b + run, p - run) < 0)
            return -1;
        from->pos = p;

        if (e > p && (mid || e - p > n + 1)) {
            // Out before the next read, but a CR last waits for what
            // follows, which may make it a line end.
            int64_t k = b[e - 1] == '\r' ? e - 1 : e;
            if (look) {
                if (!mid)
                    h.n = 0, h.len = 0;
                head_add(&h, b + p, k - p);
            }
            if (lines_out(to, b + p, k - p) < 0)
                return -1;
            from->pos = k;
            mid = 1;
        }
        if (refill(from))
            continue;
        if (from->err)
            return -1;

        // The end: what is left is the last line, without a line end.
        p = from->pos;
        e = from->len;
        if (e > p || mid) {
            int gone = !mid && e - p == n && !memcmp(b + p, drop, (size_t)n);
            if (!gone && (lines_out(to, b + p, e - p) < 0 || end_out(to) < 0))
                return -1;
            no++;
            if (look) {
                if (mid)
                    head_add(&h, b + p, e - p);
                show(look, no, b + p, e - p, mid, &h, DL_END_NONE, gone);
            }
        }
        from->pos = e;
        return no;
    }
}

}  // namespace

int dcopy_lines(dfile *to, dfile *from, const char *drop, long n, void (*look)(const dline *))
{
    return copy_lines(to, from, drop, n, look, nullptr) < 0 ? -1 : 0;
}

int64_t dscan_lines(dfile *from, const char *drop, long n, const char *first,
                    void (*look)(const dline *))
{
    unsigned char some[256];
    memset(some, 0, sizeof some);
    for (const char *c = first; c && *c; c++)
        some[(unsigned char)*c] = 1;
    return copy_lines(nullptr, from, drop, n, look, first ? some : nullptr);
}

int dtext_cut(dfile *f)
{
    return f && f->zmet;
}

int64_t dcopy_tail(dfile *to, dfile *from)
{
    if ((to && !to->wr) || !from || from->wr)
        return -1;
    if (!from->zmet)
        return 0;
    from->zmet = 0;
    // The Ctrl-Z and what was read after it, to the front of the buffer:
    // the text before it has all been delivered.
    char *b = from->buf;
    int64_t n = from->zlen, done = 0;
    memmove(b, b + from->len, (size_t)n);
    from->pos = from->len = 0;
    // A Ctrl-Z alone at the very end is only the old end-of-text mark.
    while (n < 2) {
        int64_t r = raw_read(from, b + n, from->cap - n);
        if (r < 0) {
            from->err = errno ? errno : EIO;
            return -1;
        }
        if (r == 0)
            return 0;
        n += r;
    }
    for (;;) {
        if (to && put(to, b, n) < 0)
            return -1;
        done += n;
        n = raw_read(from, b, from->cap);
        if (n < 0) {
            from->err = errno ? errno : EIO;
            return -1;
        }
        if (n == 0)
            return done;
    }
}

int sync_taken(int r)
{
    if (r < 0 && (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP))
        return 0;
    return r;
}
