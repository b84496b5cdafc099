// A FAT image in the twin's files (platform/memfs) for the crash-state
// tests: files written into it and read back, and one crash state's image
// mounted as the cut left it and checked with the rules a cut may leave
// relaxed (lost clusters, FAT copies that differ only there, orphaned
// long-name slots).
#ifndef TESTS_CRASH_CUT_VOLUME_H
#define TESTS_CRASH_CUT_VOLUME_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

struct fatvol;

#ifndef _WIN32
// The tools that make the images (dosfstools and mtools) are there.
bool have_fat_tools();
// A shell command, its output dropped, mtools' geometry check off: its
// exit status, -1 when it did not exit.
int sh(const std::string &cmd);
#endif

// A file written whole (made or replaced): 0 or what the write answered.
int vol_put(fatvol *v, const char *path, const std::string &bytes);
// A file's bytes: "" when there is none, "<damaged>" when it cannot be
// read.
std::string vol_get(fatvol *v, const char *path);

// The image of one state mounted as a cut left it and checked whole, then
// given to `files` (when set), which says what is wrong with what it
// holds. What is wrong ("" nothing).
std::string judge_image(const std::string &bytes,
                        const std::function<std::string(fatvol *)> &files = nullptr);
// The same for the image at `path` in the state a cut before operation k
// of the log leaves with `choice` (cuts.h), built from it alone.
std::string judge_cut(size_t k, const std::vector<int> &choice, const char *path,
                      const std::function<std::string(fatvol *)> &files = nullptr);

#endif
