// Placeholders until the volume code lands: every call fails as a host
// without images would, so that the drive table can be built against it.
#include "platform/fat/fat.h"

#include <errno.h>
#include <stdio.h>

int fat_split_name(const char *arg, char *path, size_t n, int *part)
{
    *part = FAT_PART_FIRST;
    // snprintf returns the length it wanted to write, so n or more means the copy was cut: with n
    // = 8, seven characters fit and eight fail.
    if (snprintf(path, n, "%s", arg) >= (int)n) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // 0 says no partition number was split off: a name such as disk.img@2 stays whole in path.
    return 0;
}

// Refuses whatever the handle holds and leaves *out null, so no fatvol ever comes from here; the
// reason goes into why, and errno is not set.
int fat_mount(int, int, int, fatvol **out, char *why, size_t n)
{
    *out = nullptr;
    snprintf(why, n, "an image, which this build cannot read");
    return FAT_FORMAT;
}

void fat_unmount(fatvol *) {}
const char *fat_why(const fatvol *)
{
    return "";
}
int fat_partition(const fatvol *)
{
    return 0;
}
int fat_bits(const fatvol *)
{
    return 0;
}
int fat_dirty(const fatvol *)
{
    return 0;
}
int64_t fat_cluster_bytes(const fatvol *)
{
    // Not zero, unlike the other sizes here, so a division by it stays defined.
    return 512;
}
int64_t fat_free(const fatvol *)
{
    return 0;
}
int64_t fat_clusters(const fatvol *, int64_t)
{
    return 0;
}
int64_t fat_dir_need(fatvol *, const char *, int)
{
    errno = ENOSYS;
    return -1;
}
int fat_stat(fatvol *, const char *, fatstat *)
{
    errno = ENOSYS;
    return -1;
}
int fat_next(fatvol *, const char *, int64_t *, char *, size_t, int *)
{
    errno = ENOSYS;
    return -1;
}
int64_t fat_entries(fatvol *, const char *)
{
    errno = ENOSYS;
    return -1;
}
int fat_mkdir(fatvol *, const char *)
{
    errno = ENOSYS;
    return -1;
}
int fat_rmdir(fatvol *, const char *)
{
    errno = ENOSYS;
    return -1;
}
int fat_remove(fatvol *, const char *)
{
    errno = ENOSYS;
    return -1;
}
int fat_sync(fatvol *)
{
    errno = ENOSYS;
    return -1;
}
void fat_stamp(fatvol *, unsigned, unsigned) {}
fatfile *fat_open_read(fatvol *, const char *)
{
    errno = ENOSYS;
    // Null is the failure itself; the cause is in errno.
    return nullptr;
}
int64_t fat_read(fatfile *, void *, int64_t)
{
    errno = ENOSYS;
    return -1;
}
int64_t fat_size(const fatfile *)
{
    return 0;
}
int fat_close(fatfile *)
{
    return 0;
}
fatfile *fat_open_write(fatvol *, const char *, int)
{
    errno = ENOSYS;
    return nullptr;
}
int fat_error(const fatvol *)
{
    // Matches the two opens above, which fail with errno set rather than with a FAT_ code.
    return -1;
}
int64_t fat_write(fatfile *, const void *, int64_t)
{
    errno = ENOSYS;
    return -1;
}
int fat_commit(fatfile *)
{
    errno = ENOSYS;
    return -1;
}
// Nothing to release, since fat_open_write hands out no file.
void fat_abandon(fatfile *) {}
int fat_check(fatvol *, int)
{
    errno = ENOSYS;
    return -1;
}
