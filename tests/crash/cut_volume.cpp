/*
 * Moves whole files into and out of a mounted FAT volume, and judges the image of one crash state.
 * Both judges first set the image down at the same path, then share one pass that opens, mounts,
 * checks and closes it, so states must be judged one after another. The first fault found comes
 * back as text.
 */
#include "tests/crash/cut_volume.h"

#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "platform/fat/fat.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"

#ifndef _WIN32
bool have_fat_tools()
{
    return system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") == 0;
}

int sh(const std::string &cmd)
{
    // The variable goes to the first command in cmd and the redirections to the last, so cmd
    // should be one simple command.
    std::string c = "MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1";
    int r = system(c.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}
#endif

int vol_put(fatvol *v, const char *path, const std::string &bytes)
{
    fatfile *f = fat_open_write(v, path, FAT_W_ANY);
    if (!f)
        return fat_error(v);
    // A short count fails like an error: the file is abandoned, not committed.
    if (fat_write(f, bytes.data(), (int64_t)bytes.size()) != (int64_t)bytes.size()) {
        fat_abandon(f);
        return -1;
    }
    return fat_commit(f);
}

std::string vol_get(fatvol *v, const char *path)
{
    fatstat st;
    if (fat_stat(v, path, &st) != 0)
        return st.kind == HOST_NONE ? "" : "<damaged>";
    if (st.kind == HOST_NONE)
        return "";
    fatfile *f = fat_open_read(v, path);
    if (!f)
        return "<damaged>";
    std::string s;
    char buf[4096];
    int64_t n;
    while ((n = fat_read(f, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    fat_close(f);
    // A failed read drops the bytes already gathered, so that a partial read cannot pass for a
    // shorter file.
    return n < 0 ? "<damaged>" : s;
}

namespace {

// The states take turns in one file, so that its room is reused.
const char state_path[] = "/state.img";

std::string judge_state(const std::function<std::string(fatvol *)> &files)
{
    int h = host_open_image(state_path, 0);
    if (h < 0)
        return "the state cannot be opened";
    fatvol *v = nullptr;
    char why[200];
    int r = fat_mount(h, FAT_PART_FIRST, FAT_READ | FAT_AFTER_CUT, &v, why, sizeof why);
    std::string bad;
    if (r != 0)
        bad = std::string("no mount: ") + why;
    else if (fat_check(v, 1) != 0)
        bad = std::string("the check: ") + fat_why(v);
    // The caller's test runs only on a volume that mounted and passed the check.
    if (bad.empty() && files)
        bad = files(v);
    // The volume goes before the handle it was mounted on.
    if (v)
        fat_unmount(v);
    host_close(h);
    return bad;
}

}  // namespace

std::string judge_image(const std::string &bytes, const std::function<std::string(fatvol *)> &files)
{
    if (mem_put(state_path, bytes) < 0)
        return "the state cannot be put";
    return judge_state(files);
}

std::string judge_cut(size_t k, const std::vector<int> &choice, const char *path,
                      const std::function<std::string(fatvol *)> &files)
{
    if (mem_crash_into(k, choice, path, state_path) < 0)
        return "the state cannot be built";
    return judge_state(files);
}
