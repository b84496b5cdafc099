#include "tests/support/tmpdir.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
tmpdir::tmpdir()
{
    // No mkdtemp here: a name of our own, taken once nothing stands there.
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    // without its trailing separator, so that the paths made below it are
    // in the clean form the layer gives them
    while (base.size() > 3 && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    for (unsigned n = 0;; n++) {
        char buf[4096];
        snprintf(buf, sizeof buf, "%s\\tovset-test-%lu-%u", base.c_str(),
                 (unsigned long)GetCurrentProcessId(), n);
        if (std::filesystem::create_directory(buf, ec)) {
            dir = buf;
            return;
        }
        if (n > 10000) {
            fprintf(stderr, "cannot make a directory under %s\n", base.c_str());
            abort();
        }
    }
}
#else
tmpdir::tmpdir()
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tovset-test-XXXXXX";
    char buf[4096];
    snprintf(buf, sizeof buf, "%s", tmpl.c_str());
    if (!mkdtemp(buf)) {
        perror("mkdtemp");
        abort();
    }
    dir = buf;
}
#endif

tmpdir::~tmpdir()
{
    std::error_code ec;
    // Make everything writable again so a test that took rights away
    // still leaves nothing behind.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
}

// Host paths are UTF-8 here as in the installer, also on Windows, where a
// narrow name would be read in the ANSI code page.
void put_file(const std::string &hostpath, const std::string &bytes)
{
    std::ofstream f(std::filesystem::u8path(hostpath), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string get_file(const std::string &hostpath)
{
    std::ifstream f(std::filesystem::u8path(hostpath), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool path_exists(const std::string &hostpath)
{
    // UTF-8, as the installer spells host names on every host (Windows
    // would read a narrow name in its ANSI code page).
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::symlink_status(std::filesystem::u8path(hostpath), ec));
}
