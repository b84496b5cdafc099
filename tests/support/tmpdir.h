// Temporary directories and whole-file helpers for the tests.
#ifndef TESTS_TMPDIR_H
#define TESTS_TMPDIR_H

#include <string>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct tmpdir {
    std::string dir;
    tmpdir();
    ~tmpdir();
    tmpdir(const tmpdir &) = delete;
    tmpdir &operator=(const tmpdir &) = delete;
#ifdef _WIN32
    // the host's own separator, so that paths compare with the layer's
    std::string operator/(std::string name) const
    {
        for (char &c : name)
            if (c == '/')
                c = '\\';
        return dir + "\\" + name;
    }
#else
    std::string operator/(const std::string &name) const
    {
        return dir + "/" + name;
    }
#endif
};

void put_file(const std::string &hostpath, const std::string &bytes);
std::string get_file(const std::string &hostpath);  // "" when missing
bool path_exists(const std::string &hostpath);      // anything there, a dangling link too (UTF-8)

#endif
