// Host file access on Windows. Host paths are UTF-8 inside the program and
// UTF-16 at every call into the system, so any name the file system holds
// can be reached. Names are matched by the file system itself, which takes
// no notice of case. Files are opened in binary: the text rules are the
// layer's own, above this file.
#include "platform/console.h"
#include "platform/files/dosname.h"
#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"
#include "platform/process/hostproc.h"

#include <windows.h>
#include <shellapi.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

namespace {

typedef wchar_t wpath[HOST_PATH];

// The handles the layer holds, by small numbers: a HANDLE is no int.
enum { SLOTS = 64 };
HANDLE slot[SLOTS];

// The errno of a system error, so that the reason a message gives is
// what happened: the errors the file work meets each have their own, and
// only a fault of the medium, or one this map does not know, reads
// "Input/output error".
void set_errno(DWORD e)
{
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_MORE_FILES:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING: errno = EACCES; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DRIVE_LOCKED: errno = EBUSY; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DIR_NOT_EMPTY: errno = ENOTEMPTY; break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_INSUFFICIENT_BUFFER: errno = ENAMETOOLONG; break;
    case ERROR_NO_UNICODE_TRANSLATION: errno = EILSEQ; break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_INVALID_HANDLE: errno = EINVAL; break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_REPARSE_DATA: errno = ENOTSUP; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    case ERROR_CANT_RESOLVE_FILENAME: errno = ELOOP; break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: errno = EPIPE; break;
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_UNRECOGNIZED_MEDIA: errno = ENXIO; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES: errno = ENOMEM; break;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_SEEK:
    case ERROR_BAD_UNIT: errno = EIO; break;
    default:
        // What this map does not know may be a fault of the medium as
        // well as anything else; never a reason to retry or to take it
        // for a write-protected disk.
        errno = EIO;
    }
}

int fail()
{
    set_errno(GetLastError());
    return -1;
}

int is_sep(char c)
{
    return c == '\\' || c == '/';
}

size_t volume_len(const char *p);

// A path in UTF-16 for the system. One past the old limit of 260
// characters (248 for a directory) is given in the long form, "\\?\C:\..."
// or "\\?\UNC\server\share\...", which every call takes at any length;
// the system passes that form on unchanged, so it is made from the path's
// full form (backslashes only, no "." or "..").
int to_wide(const char *p, wchar_t *w)
{
    int k = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, p, -1, w, HOST_PATH);
    if (!k)
        return fail();
    if (k - 1 < MAX_PATH - 12 || volume_len(p) == 0 || wcsncmp(w, L"\\\\?\\", 4) == 0)
        return 0;
    wpath full;
    DWORD f = GetFullPathNameW(w, HOST_PATH, full, nullptr);
    if (f == 0 || f + 8 >= HOST_PATH) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (full[0] == L'\\' && full[1] == L'\\')
        _snwprintf(w, HOST_PATH, L"\\\\?\\UNC\\%ls", full + 2);
    else
        _snwprintf(w, HOST_PATH, L"\\\\?\\%ls", full);
    w[HOST_PATH - 1] = 0;
    return 0;
}

int from_wide(const wchar_t *w, char *out, size_t n)
{
    if (!WideCharToMultiByte(CP_UTF8, 0, w, -1, out, (int)n, nullptr, nullptr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

// The length of the part of an absolute path that names its volume: "C:"
// or "\\server\share"; 0 for a path that is not absolute.
size_t volume_len(const char *p)
{
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        is_sep(p[2]))
        return 2;
    if (is_sep(p[0]) && is_sep(p[1]) && p[2] && !is_sep(p[2])) {
        size_t i = 2;
        while (p[i] && !is_sep(p[i]))
            i++;  // the server
        if (!p[i] || !p[i + 1] || is_sep(p[i + 1]))
            return 0;
        i++;
        while (p[i] && !is_sep(p[i]))
            i++;  // the share
        return i;
    }
    return 0;
}

// The real form of an absolute path: links resolved where it exists (the
// system's "\\?\" prefix taken off), the clean form otherwise.
int real_form(const char *p, char *out, size_t n)
{
    wpath w, r;
    if (to_wide(p, w) < 0)
        return -1;
    HANDLE h = CreateFileW(w, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD k = GetFinalPathNameByHandleW(h, r, HOST_PATH, FILE_NAME_NORMALIZED);
        CloseHandle(h);
        if (k > 0 && k < HOST_PATH) {
            const wchar_t *s = r;
            char u[HOST_PATH];
            if (wcsncmp(s, L"\\\\?\\UNC\\", 8) == 0) {
                r[6] = L'\\';
                s = r + 6;
            } else if (wcsncmp(s, L"\\\\?\\", 4) == 0) {
                s = r + 4;
            }
            if (from_wide(s, u, sizeof u) == 0 && host_absolute(u))
                return host_clean(u, out, n);
        }
    }
    return host_clean(p, out, n);
}

// Virus scanners and indexers open a file just written for a moment, and
// a rename or a delete that meets one of them fails with a sharing
// violation (a rename over such a file, with "access denied"): such a
// failure is tried again, for about a second in all. 1 when the caller is
// to try again (after a pause here), 0 when the error stands.
int again(int *waited, int renaming)
{
    DWORD e = GetLastError();
    int held = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ||
               (renaming && e == ERROR_ACCESS_DENIED);
    if (!held || *waited >= 1000)
        return 0;
    Sleep(50);
    *waited += 50;
    return 1;
}

HANDLE get(int h)
{
    return h >= 0 && h < SLOTS && slot[h] ? slot[h] : INVALID_HANDLE_VALUE;
}

int keep(HANDLE f)
{
    for (int i = 0; i < SLOTS; i++)
        if (!slot[i]) {
            slot[i] = f;
            return i;
        }
    CloseHandle(f);
    errno = EMFILE;
    return -1;
}

// Another program may hold the file; it may read it while we do, and we
// let it, as on POSIX. One that holds it against writers makes our open
// for writing fail at once, before anything in it is emptied.
const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int open_file(const char *p, DWORD access, DWORD how)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    DWORD a = GetFileAttributesW(w);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        // a directory is not a file, as on the old system
        errno = EISDIR;
        return -1;
    }
    HANDLE f = CreateFileW(w, access, share_all, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return fail();
    return keep(f);
}

void drop(int h)
{
    CloseHandle(slot[h]);
    slot[h] = nullptr;
}

// The handle h when it is a regular file's; a device or a pipe under the
// name is let go again (EINVAL) before anything is read or written.
int only_plain(int h)
{
    if (h >= 0 && !host_plain(h)) {
        drop(h);
        errno = EINVAL;
        return -1;
    }
    return h;
}

// Empty the file open at h, or close it and fail.
int emptied(int h)
{
    if (SetEndOfFile(slot[h]))
        return h;
    int e = fail();
    drop(h);
    return e;
}

// What the file system says of the entry at p, links followed, through a
// handle that asks for no access (so no other program's sharing stands in
// the way). 0, or -1 with errno.
int info(const char *p, BY_HANDLE_FILE_INFORMATION *fi, DWORD *type)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    HANDLE f =
        CreateFileW(w, 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return fail();
    BOOL ok = GetFileInformationByHandle(f, fi);
    *type = GetFileType(f);
    CloseHandle(f);
    return ok ? 0 : fail();
}

int is_dir_info(const BY_HANDLE_FILE_INFORMATION &fi)
{
    return (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// ---- paths ----

char host_sep()
{
    return '\\';
}

int host_is_sep(char c)
{
    return is_sep(c);
}

int host_root(const char *p, char *out, size_t n)
{
    size_t v = volume_len(p);
    if (v == 0)
        return 0;
    if (v + 2 > n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // "c:/" is "C:\", "//server/share" is "\\server\share\"
    memcpy(out, p, v);
    for (size_t i = 0; i < v; i++)
        if (is_sep(out[i]))
            out[i] = '\\';
    if (v == 2 && out[0] >= 'a' && out[0] <= 'z')
        out[0] = (char)(out[0] - 'a' + 'A');
    out[v] = '\\';
    out[v + 1] = 0;
    return (int)(is_sep(p[v]) ? v + 1 : v);
}

int host_real(const char *p, char *out, size_t n)
{
    return real_form(p, out, n);
}

int host_find_entry(const char *, const char *name, char *out, size_t n)
{
    // The file system finds an existing entry whatever its case, and a
    // new one is stored as DOS stores it: the name in DOS's capitals is
    // the answer either way, and no directory is read for it.
    char up[HOST_PATH];
    if (snprintf(up, sizeof up, "%s", name) >= (int)sizeof up)
        return 0;
    for (char *c = up; *c; c++)
        *c = (char)dos_upper((unsigned char)*c);
    return dos_utf8(up, out, n) == 0;
}

int host_cwd(char *out, size_t n)
{
    wpath w;
    DWORD k = GetCurrentDirectoryW(HOST_PATH, w);
    if (k == 0)
        return fail();
    if (k >= HOST_PATH) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return from_wide(w, out, n);
}

int host_dir(const char *p, char *out, size_t n)
{
    wpath w, full;
    char abs[HOST_PATH];
    if (!p || !*p) {
        errno = ENOENT;
        return -1;
    }
    if (to_wide(p, w) < 0)
        return -1;
    DWORD k = GetFullPathNameW(w, HOST_PATH, full, nullptr);
    if (k == 0 || k >= HOST_PATH || from_wide(full, abs, sizeof abs) < 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    DWORD a = GetFileAttributesW(full);
    if (a == INVALID_FILE_ATTRIBUTES)
        return fail();
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return -1;
    }
    return real_form(abs, out, n);
}

int host_drive(char letter, char *out, size_t n)
{
    if (letter >= 'a' && letter <= 'z')
        letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || !(GetLogicalDrives() & (1u << (letter - 'A'))))
        return -1;
    return snprintf(out, n, "%c:\\", letter) < (int)n ? 0 : -1;
}

// ---- files ----

int host_open_read(const char *p)
{
    return only_plain(open_file(p, GENERIC_READ, OPEN_EXISTING));
}

int host_open_write(const char *p)
{
    // Opened, then emptied: the file stays the one it was (its links,
    // its attributes), as an emptying open does on POSIX.
    int h = only_plain(open_file(p, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
    return h < 0 ? -1 : emptied(h);
}

int host_open_new(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    // CREATE_NEW makes the file or fails, and a reparse point (a link, a
    // junction) under the name is taken as the entry it is, never followed.
    HANDLE f = CreateFileW(w, GENERIC_READ | GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        fail();
        // A directory under the name is refused as "access denied", which
        // would read as a disk that refuses writes: say what stands there.
        if (GetFileAttributesW(w) != INVALID_FILE_ATTRIBUTES)
            errno = EEXIST;
        return -1;
    }
    return keep(f);
}

int host_open_plain(const char *p, int wr)
{
    DWORD access = wr ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    DWORD a = GetFileAttributesW(w);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EINVAL;
        return -1;
    }
    int h = only_plain(open_file(p, access, OPEN_EXISTING));
    if (h < 0)
        return -1;
    // Written over (wr 2) or not, it is emptied here: the rewrite's
    // bytes go through the program on this host anyway.
    return wr ? emptied(h) : h;
}

int host_open_append(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    DWORD a = GetFileAttributesW(w);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EINVAL;
        return -1;
    }
    // With the right to append alone, every write goes to the end the
    // file has at that moment.
    DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE f =
        CreateFileW(w, access, share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return fail();
    return only_plain(keep(f));
}

// One call moves at most this much: the system's counts are 32-bit.
const int64_t CALL_MAX = int64_t{1} << 30;

int64_t host_read(int h, void *buf, int64_t n)
{
    DWORD got = 0;
    if (!ReadFile(get(h), buf, (DWORD)(n < CALL_MAX ? n : CALL_MAX), &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return 0;  // a pipe's writer has gone: its end
        return fail();
    }
    return (int64_t)got;
}

namespace {

// Every byte of buf, at off, or at the file's own position (its end for
// a file open to append) for an off below 0: the count written, short
// only where the system refused the rest (errno says why).
int64_t write_all(int h, const void *buf, int64_t n, int64_t off)
{
    const char *b = (const char *)buf;
    int64_t done = 0;
    while (done < n) {
        OVERLAPPED at;
        memset(&at, 0, sizeof at);
        at.Offset = (DWORD)(uint64_t)(off + done);
        at.OffsetHigh = (DWORD)((uint64_t)(off + done) >> 32);
        DWORD put_n = 0;
        int64_t k = n - done < CALL_MAX ? n - done : CALL_MAX;
        if (!WriteFile(get(h), b + done, (DWORD)k, &put_n, off < 0 ? nullptr : &at)) {
            fail();
            break;
        }
        if (put_n == 0) {
            errno = ENOSPC;
            break;
        }
        done += (int64_t)put_n;
    }
    return done;
}

}  // namespace

int64_t host_write(int h, const void *buf, int64_t n)
{
    return write_all(h, buf, n, -1);
}

int host_close(int h)
{
    HANDLE f = get(h);
    if (f == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    slot[h] = nullptr;
    return CloseHandle(f) ? 0 : fail();
}

int host_sync(int h)
{
    return FlushFileBuffers(get(h)) ? 0 : fail();
}

int host_writeback(int, int64_t, int64_t)
{
    // No way to start the writing without waiting for it; the sync does
    // it all.
    errno = ENOSYS;
    return -1;
}

int64_t host_size(int h)
{
    LARGE_INTEGER s;
    if (!host_plain(h) || !GetFileSizeEx(get(h), &s))
        return -1;
    return (int64_t)s.QuadPart;
}

int host_plain(int h)
{
    BY_HANDLE_FILE_INFORMATION fi;
    HANDLE f = get(h);
    return GetFileType(f) == FILE_TYPE_DISK && GetFileInformationByHandle(f, &fi) &&
           !(fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- images ----

int host_open_image(const char *p, int wr)
{
    DWORD access = wr ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return only_plain(open_file(p, access, OPEN_EXISTING));
}

int64_t host_pread(int h, void *buf, int64_t n, int64_t off)
{
    char *b = (char *)buf;
    int64_t done = 0;
    while (done < n) {
        OVERLAPPED at;
        memset(&at, 0, sizeof at);
        at.Offset = (DWORD)(uint64_t)(off + done);
        at.OffsetHigh = (DWORD)((uint64_t)(off + done) >> 32);
        DWORD got = 0;
        int64_t k = n - done < CALL_MAX ? n - done : CALL_MAX;
        if (!ReadFile(get(h), b + done, (DWORD)k, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            fail();
            return done ? done : -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t host_pwrite(int h, const void *buf, int64_t n, int64_t off)
{
    if (off < 0) {
        errno = EINVAL;
        return 0;
    }
    return write_all(h, buf, n, off);
}

int64_t host_kcopy(int, int, int64_t)
{
    // Copies between handles go through the program's buffer.
    errno = ENOSYS;
    return -1;
}

// ---- names ----

int host_mkdir(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    return CreateDirectoryW(w, nullptr) ? 0 : fail();
}

int host_syncdir(const char *p)
{
    BY_HANDLE_FILE_INFORMATION fi;
    DWORD type;
    if (info(p, &fi, &type) < 0)
        return -1;
    if (!is_dir_info(fi)) {
        errno = ENOTDIR;
        return -1;
    }
    // A directory's entries go to the disk through a handle of the
    // directory itself, opened for writing. Where the file system or the
    // user's rights refuse that (FAT, a share, no right to write the
    // directory's entries), it cannot sync there, and says so as a POSIX
    // file system that cannot would.
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    HANDLE f = CreateFileW(w, GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BOOL ok = f != INVALID_HANDLE_VALUE && FlushFileBuffers(f);
    DWORD e = GetLastError();
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    if (ok)
        return 0;
    if (e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_PARAMETER ||
        e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_HANDLE)
        errno = ENOTSUP;
    else
        set_errno(e);
    return -1;
}

int host_remove(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    for (int waited = 0;;)
        if (DeleteFileW(w))
            return 0;
        else if (!again(&waited, 0))
            return fail();
}

int host_same(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION fi[2];
    DWORD type;
    if (info(a, &fi[0], &type) < 0 || info(b, &fi[1], &type) < 0)
        return 0;
    return fi[0].dwVolumeSerialNumber == fi[1].dwVolumeSerialNumber &&
           fi[0].nFileIndexHigh == fi[1].nFileIndexHigh &&
           fi[0].nFileIndexLow == fi[1].nFileIndexLow;
}

int host_kind(const char *p)
{
    // The attributes say whether anything is there; only an open handle
    // tells a disk file from a device or a pipe.
    wpath w;
    if (to_wide(p, w) != 0 || GetFileAttributesW(w) == INVALID_FILE_ATTRIBUTES)
        return HOST_NONE;
    BY_HANDLE_FILE_INFORMATION fi;
    DWORD type;
    if (info(p, &fi, &type) != 0)
        return HOST_OTHER;
    if (is_dir_info(fi))
        return HOST_DIR;
    return type == FILE_TYPE_DISK ? HOST_FILE : HOST_OTHER;
}

int host_try_write(const char *p)
{
    // Opened for writing as it stands, nothing emptied, and let go.
    int h = open_file(p, GENERIC_WRITE, OPEN_EXISTING);
    if (h < 0)
        return -1;
    int plain = host_plain(h);
    host_close(h);
    if (!plain) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

int host_try_replace(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    DWORD a = GetFileAttributesW(w);
    if (a == INVALID_FILE_ATTRIBUTES)
        return fail();
    // A read-only file is not replaced by a rename over it.
    if (a & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return -1;
    }
    char dir[HOST_PATH];
    snprintf(dir, sizeof dir, "%s", p);
    char *sep = strrchr(dir, '\\');
    char *sl = strrchr(dir, '/');
    if (sl && (!sep || sl > sep))
        sep = sl;
    if (sep)
        *(sep == dir || sep[-1] == ':' ? sep + 1 : sep) = 0;
    else
        snprintf(dir, sizeof dir, ".");
    if (!host_can_add(dir)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int host_room(const char *p, int64_t *avail, uint64_t *fs, int64_t *block)
{
    wpath w, vol;
    if (to_wide(p, w) < 0)
        return -1;
    ULARGE_INTEGER free_to_us;
    if (!GetDiskFreeSpaceExW(w, &free_to_us, nullptr, nullptr) ||
        !GetVolumePathNameW(w, vol, HOST_PATH))
        return fail();
    *avail = (int64_t)free_to_us.QuadPart;
    // A file takes whole clusters of the volume.
    DWORD per_cluster = 0, per_sector = 0, free_clusters = 0, clusters = 0;
    *block = GetDiskFreeSpaceW(vol, &per_cluster, &per_sector, &free_clusters, &clusters) &&
                     per_cluster && per_sector
                 ? (int64_t)per_cluster * (int64_t)per_sector
                 : 4096;
    // The volume's mount point names the file system.
    uint64_t h = 1469598103934665603ULL;
    for (const wchar_t *c = vol; *c; c++)
        h = (h ^ (uint64_t)towupper(*c)) * 1099511628211ULL;
    *fs = h;
    return 0;
}

int host_can_add(const char *p)
{
    wpath w;
    if (host_kind(p) != HOST_DIR || to_wide(p, w) < 0)
        return 0;
    // The right to add entries, asked of the directory itself; a
    // read-only medium refuses it to everyone.
    HANDLE f = CreateFileW(w, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, share_all, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(f);
    return 1;
}

int host_rmdir(const char *p)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    for (int waited = 0;;)
        if (RemoveDirectoryW(w))
            return 0;
        else if (!again(&waited, 0))
            return fail();
}

int host_entries(const char *p)
{
    char pat[HOST_PATH];
    size_t k = strlen(p);
    int sep = k > 0 && is_sep(p[k - 1]);
    if (snprintf(pat, sizeof pat, "%s%s*", p, sep ? "" : "\\") >= (int)sizeof pat) {
        errno = ENAMETOOLONG;
        return -1;
    }
    wpath w;
    if (host_kind(p) != HOST_DIR || to_wide(pat, w) < 0)
        return -1;
    WIN32_FIND_DATAW e;
    HANDLE f = FindFirstFileW(w, &e);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : fail();
    int n = 0;
    do
        if (wcscmp(e.cFileName, L".") != 0 && wcscmp(e.cFileName, L"..") != 0)
            n++;
    while (FindNextFileW(f, &e));
    FindClose(f);
    return n;
}

int host_entry(const char *p, long i, char *out, size_t n)
{
    char pat[HOST_PATH];
    size_t k = strlen(p);
    int sep = k > 0 && is_sep(p[k - 1]);
    if (snprintf(pat, sizeof pat, "%s%s*", p, sep ? "" : "\\") >= (int)sizeof pat) {
        errno = ENAMETOOLONG;
        return -1;
    }
    wpath w;
    if (host_kind(p) != HOST_DIR || to_wide(pat, w) < 0)
        return -1;
    WIN32_FIND_DATAW e;
    HANDLE f = FindFirstFileW(w, &e);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : fail();
    int r = 0;
    long at = 0;
    do {
        if (wcscmp(e.cFileName, L".") == 0 || wcscmp(e.cFileName, L"..") == 0 || at++ != i)
            continue;
        r = from_wide(e.cFileName, out, n) == 0 ? 1 : -1;
        break;
    } while (FindNextFileW(f, &e));
    FindClose(f);
    return r;
}

int host_open_beside(const char *p, char *out, size_t n)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    // The read-only attribute is the user's mark: the replacement would
    // set it aside (and a move over such a file is refused anyway).
    DWORD a = GetFileAttributesW(w);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return -1;
    }
    // A name of this process's own; one an earlier process of the same id
    // left is passed over.
    for (unsigned i = 0;; i++) {
        if (snprintf(out, n, "%s" HOST_BESIDE "%lu-%u", p, (unsigned long)GetCurrentProcessId(),
                     i) >= (int)n) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int h = host_open_new(out);
        if (h >= 0 || errno != EEXIST || i >= 100)
            return h;
    }
}

int host_rename_over(const char *from, const char *to)
{
    wpath wf, wt;
    if (to_wide(from, wf) < 0 || to_wide(to, wt) < 0)
        return -1;
    // The move itself goes to the disk before it returns.
    int waited = 0;
    while (!MoveFileExW(wf, wt, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        if (!again(&waited, 1))
            return fail();
    return 0;
}

// ---- locks ----

// The one byte every run locks, far past any size a file has: the lock
// blocks no read or write of the file, not even through the run's own
// other handles.
const DWORD LOCK_BYTE_HIGH = 0x40000000;

int host_open_lock(const char *p, int follow)
{
    wpath w;
    if (to_wide(p, w) < 0)
        return -1;
    DWORD a = GetFileAttributesW(w);
    if (a == INVALID_FILE_ATTRIBUTES)
        return fail();
    if (!follow && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        errno = ELOOP;
        return -1;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return -1;
    }
    DWORD how = FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE f = CreateFileW(w, GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, how,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        f = CreateFileW(w, GENERIC_READ, share_all, nullptr, OPEN_EXISTING, how, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return fail();
    return only_plain(keep(f));
}

int host_trylock(int h)
{
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    at.OffsetHigh = LOCK_BYTE_HIGH;
    if (LockFileEx(get(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return 0;
    DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)
        return 1;
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_PARAMETER) {
        errno = ENOTSUP;
        return -1;
    }
    set_errno(e);
    return -1;
}

// The image's lock: every byte below the one byte host_trylock locks, so
// that the two never meet. Windows' locks keep other handles' reads and
// writes out of the range, which is what an image in use wants.
int host_lock_image(int h)
{
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    if (LockFileEx(get(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0,
                   LOCK_BYTE_HIGH, &at))
        return 0;
    DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)
        return 1;
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_PARAMETER) {
        errno = ENOTSUP;
        return -1;
    }
    set_errno(e);
    return -1;
}

void host_unlock(int h)
{
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    at.OffsetHigh = LOCK_BYTE_HIGH;
    UnlockFileEx(get(h), 0, 1, 0, &at);
    memset(&at, 0, sizeof at);
    UnlockFileEx(get(h), 0, 0, LOCK_BYTE_HIGH, &at);  // an image's lock, if it has one
}

int host_is(int h, const char *p)
{
    wpath w;
    BY_HANDLE_FILE_INFORMATION a, b;
    if (to_wide(p, w) < 0)
        return -1;
    if (!GetFileInformationByHandle(get(h), &a))
        return fail();
    HANDLE f = CreateFileW(w, 0, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        // Nothing under the name, or a file removed while a handle still
        // holds it, whose name goes with that handle.
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_ACCESS_DENIED ||
            e == ERROR_DELETE_PENDING)
            return 0;
        return fail();
    }
    BOOL ok = GetFileInformationByHandle(f, &b);
    CloseHandle(f);
    return ok && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

int host_rename_new(const char *from, const char *to)
{
    wpath wf, wt;
    if (to_wide(from, wf) < 0 || to_wide(to, wt) < 0)
        return -1;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on anything that
    // stands under the new name.
    int waited = 0;
    while (!MoveFileExW(wf, wt, MOVEFILE_WRITE_THROUGH))
        if (!again(&waited, 1))
            return fail();
    return 0;
}

void host_nap(int ms)
{
    Sleep((DWORD)ms);
}

long host_pid()
{
    return (long)GetCurrentProcessId();
}

int host_machine(char *out, size_t n)
{
    wchar_t w[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD k = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(w, &k))
        return -1;
    return from_wide(w, out, n) == 0 && out[0] ? 0 : -1;
}

int host_alive(long pid)
{
    if (pid <= 0)
        return 0;
    // Whether it has ended is whether its handle is signalled: an exit
    // code cannot tell, a process may end with the one that means "still
    // running". One of another user, which this process may not open, is
    // there all the same.
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)pid);
    if (!p) {
        DWORD e = GetLastError();
        return e == ERROR_INVALID_PARAMETER ? 0 : e == ERROR_ACCESS_DENIED ? 1 : -1;
    }
    DWORD w = WaitForSingleObject(p, 0);
    CloseHandle(p);
    return w == WAIT_TIMEOUT ? 1 : w == WAIT_OBJECT_0 ? 0 : -1;
}

// ---- the process ----

void host_args(int *argc, char ***argv)
{
    // The C library's argv is in the ANSI code page, which cannot hold
    // every name: the UTF-16 command line is the one to take. Where it
    // cannot be had, the C library's stands.
    int n = 0;
    wchar_t **w = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!w)
        return;
    char **v = (char **)calloc((size_t)n + 1, sizeof *v);
    for (int i = 0; v && i < n; i++) {
        int k = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
        v[i] = k > 0 ? (char *)malloc((size_t)k) : nullptr;
        if (!v[i] || !WideCharToMultiByte(CP_UTF8, 0, w[i], -1, v[i], k, nullptr, nullptr)) {
            for (int j = 0; j <= i; j++)
                free(v[j]);
            free(v);
            v = nullptr;
        }
    }
    LocalFree(w);
    if (!v)
        return;
    *argc = n;
    *argv = v;
}

int host_env(const char *name, char *out, size_t n)
{
    wchar_t wn[64], wv[HOST_PATH];
    if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wn, 64))
        return fail();
    SetLastError(0);
    DWORD k = GetEnvironmentVariableW(wn, wv, HOST_PATH);
    if (k == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return 0;
    if (k == 0)
        wv[0] = 0;  // set, and empty
    if (k >= HOST_PATH) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return from_wide(wv, out, n) == 0 ? 1 : -1;
}

int host_home(char *out, size_t n)
{
    int r = host_env("HOME", out, n);
    return r == 0 || (r > 0 && !*out) ? host_env("USERPROFILE", out, n) : r;
}

int host_letters()
{
    return 1;
}

int host_say(int err, const char *text, size_t n)
{
    FILE *f = err ? stderr : stdout;
    HANDLE h = GetStdHandle(err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return fwrite(text, 1, n, f) == n ? 0 : -1;
    // A console shows UTF-16 as it is, whatever its output code page
    // (437 or 850 on most machines would turn UTF-8 bytes into mojibake).
    // What the C library holds for it goes first; the text in pieces
    // that end between two characters.
    fflush(f);
    const size_t PIECE = 1024;
    wchar_t w[PIECE];
    size_t at = 0;
    while (at < n) {
        size_t k = n - at < PIECE ? n - at : PIECE;
        while (at + k < n && k > 4 && ((unsigned char)text[at + k] & 0xc0) == 0x80)
            k--;
        int m = MultiByteToWideChar(CP_UTF8, 0, text + at, (int)k, w, PIECE);
        for (int done = 0; done < m;) {
            DWORD put_n = 0;
            if (!WriteConsoleW(h, w + done, (DWORD)(m - done), &put_n, nullptr) || put_n == 0)
                return fail();
            done += (int)put_n;
        }
        at += k;
    }
    return 0;
}
