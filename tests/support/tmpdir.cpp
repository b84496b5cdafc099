#include "tests/support/tmpdir.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <filesystem>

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

void put_file(const std::string &hostpath, const std::string &bytes)
{
    std::ofstream f(hostpath, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string get_file(const std::string &hostpath)
{
    std::ifstream f(hostpath, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool path_exists(const std::string &hostpath)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(hostpath, ec));
}
