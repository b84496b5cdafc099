// A directory tree as a map from each path under it to its bytes
// (directories as "<dir>"), for comparing whole trees.
#ifndef TESTS_TREE_H
#define TESTS_TREE_H

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/tmpdir.h"

inline std::map<std::string, std::string> tree_of(const std::string &dir)
{
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // "/" between names on every host, so that the keys read the same
        std::string rel = "/" + it->path().lexically_relative(dir).generic_string();
        t[rel] = it->is_directory() ? "<dir>" : get_file(it->path().string());
    }
    return t;
}

// The names in dir, without those that begin with a dot.
inline std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> s;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name[0] != '.')
            s.insert(name);
    }
    return s;
}

#endif
