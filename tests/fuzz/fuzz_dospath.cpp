// DOS path resolution on any path: the host path always lies under the
// drive's root, names "." and ".." never reach the host, each name is the
// one the DOS rules give (cut to 8.3, spelt in UTF-8, matched on the disk
// without regard to case, an exact match first, a new one in capitals; a
// refused name makes the path invalid), and the result never passes the
// buffer it is given.
// The drives are directories in memory.
//
// Input: a byte choosing the drives, the start directory and the buffer
// size, then the DOS path.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files/dosname.h"
#include "platform/files/dospath.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/memfs/memfs.h"

namespace {

const std::string c_root = "/c", d_root = "/d";
// The entries of each directory of the drives, as they were made.
std::map<std::string, std::vector<std::string>> listing;

[[noreturn]] void fail(const char *what, const std::string &dos, const char *host)
{
    fprintf(stderr, "%s\n dos:  %s\n host: %s\n", what, dos.c_str(), host ? host : "");
    abort();
}

bool letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool sep(char c)
{
    return c == '\\' || c == '/';
}

// The host's spelling of a DOS name (its UTF-8), whose making and
// reading back the name tests hold on their own.
std::string spelt(const std::string &dos)
{
    char out[HOST_PATH];
    return dos_utf8(dos.c_str(), out, sizeof out) == 0 ? out : "";
}

// An entry that DOS can spell as this name without regard to case.
bool same_name(const std::string &entry, const std::string &dos)
{
    char back[HOST_PATH];
    return dos_of_utf8(entry.c_str(), back, sizeof back) == 0 && dos_same(back, dos.c_str());
}

// What DOS makes of a name: cut to 8.3, or "" when it refuses it.
std::string dos_form(const std::string &n)
{
    size_t dot = n.find('.');
    if (dot == 0 || (dot != std::string::npos && n.find('.', dot + 1) != std::string::npos))
        return "";
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || strchr("\"*+,/:;<=>?[]| ", c))
            return "";
    std::string base = n.substr(0, dot).substr(0, 8);
    std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1).substr(0, 3);
    return ext.empty() ? base : base + "." + ext;
}

// The names of a DOS path after "." and "..", and the longest the name
// list grew on the way (as "\a\b" with its terminator). With `rules`
// (the names the caller gave, not those of the current directory) each
// is held to DOS's; false when one is refused.
bool add_names(std::vector<std::string> *names, size_t *most, const std::string &p, bool rules)
{
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && sep(p[i]))
            i++;
        size_t e = i;
        while (e < p.size() && !sep(p[e]))
            e++;
        std::string n = p.substr(i, e - i);
        if (n == "..") {
            if (!names->empty())
                names->pop_back();
        } else if (!n.empty() && n != ".") {
            if (rules && (n = dos_form(n)).empty())
                return false;
            names->push_back(n);
            size_t len = 1;
            for (const std::string &k : *names)
                len += 1 + k.size();
            if (len > *most)
                *most = len;
        }
        i = e;
    }
    return true;
}

// The entry of dir that stands for the DOS name: the one spelt as it is,
// else the first in byte order that matches without regard to case, else
// the name in DOS's capitals, as a new name is stored.
std::string on_disk(const std::string &dir, const std::string &name)
{
    std::string best;
    auto it = listing.find(dir);
    if (it != listing.end())
        for (const std::string &e : it->second) {
            if (e == spelt(name))
                return e;
            if (same_name(e, name) && (best.empty() || best > e))
                best = e;
        }
    if (!best.empty())
        return best;
    std::string upper = name;
    for (char &c : upper)
        c = (char)dos_upper((unsigned char)c);
    return spelt(upper);
}

void make(const std::string &p, bool dir)
{
    size_t cut = p.rfind('/');
    listing[p.substr(0, cut)].push_back(p.substr(cut + 1));
    if (dir)
        mem_mkdirs(p.c_str());
    else
        mem_put(p.c_str(), "");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mem_reset();
    mem_mkdirs(c_root.c_str());
    // Names that differ only in case, to be told apart by the matching;
    // accented ones, and one DOS cannot spell (a raw code page byte).
    for (const char *d :
         {"/Dir", "/dir", "/Dir/Sub", "/Dir/Sub/DEEP", "/Caf\xc3\xa9", "/CAF\xc3\x89", "/RUV\x82"})
        make(c_root + d, true);
    make(c_root + "/FILE.TXT", false);
    make(c_root + "/file.txt", false);
    make(c_root + "/Dir/Sub/Mixed.Lsp", false);
    make(d_root, true);
    make(d_root + "/A", true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int how = data[0];
    drv_clear();
    drv_map('C', c_root.c_str());
    if (how & 1)
        drv_map('D', d_root.c_str());
    // Started in C:'s root, deep in it, or in D:.
    std::string start = (how & 6) == 0   ? c_root
                        : (how & 6) == 2 ? c_root + "/Dir/Sub"
                        : (how & 1)      ? d_root + "/A"
                                         : c_root + "/dir";
    drv_start(start.c_str());
    // Mostly the usual buffer; sometimes one far too small.
    size_t n = (how & 0x80) ? 1 + data[1] % 96 : HOST_PATH;
    std::string dos((const char *)data + 2, strnlen((const char *)data + 2, size - 2));

    char *host = (char *)malloc(n);
    int r = dos_host(dos.c_str(), host, n);

    // What the DOS rules make of it.
    const char *p = dos.c_str();
    char drv = drv_current();
    if (letter(p[0]) && p[1] == ':') {
        drv = p[0];
        p += 2;
    }
    const char *root = drv_root(drv);
    std::vector<std::string> names;
    size_t most = 1;
    if (root && !sep(*p))
        add_names(&names, &most, drv_dir(drv), false);
    bool valid = add_names(&names, &most, p, true);
    size_t want_len = root ? strlen(root) : 0;
    for (const std::string &k : names)
        want_len += 1 + spelt(k).size();  // a capital is as long as its small letter

    if (r != 0) {
        bool may_fail = dos.empty() || !root || !valid || most > HOST_PATH || want_len + 1 > n;
        if (!may_fail)
            fail("refused a path that resolves and fits", dos, nullptr);
        free(host);
        return 0;
    }
    if (!root || dos.empty())
        fail("resolved a path on no drive", dos, host);
    if (!valid)
        fail("resolved a path with a name DOS refuses", dos, host);
    std::string h(host);
    free(host);
    if (h.size() + 1 > n)
        fail("longer than its buffer", dos, h.c_str());
    std::string rt(root);
    if (h.compare(0, rt.size(), rt) != 0 || (h.size() > rt.size() && h[rt.size()] != '/'))
        fail("outside the drive's root", dos, h.c_str());

    // Name by name below the root.
    std::string at = rt;
    size_t i = rt.size(), k = 0;
    while (i < h.size()) {
        size_t e = h.find('/', i + 1);
        if (e == std::string::npos)
            e = h.size();
        std::string got = h.substr(i + 1, e - i - 1);
        if (got.empty() || got == "." || got == "..")
            fail("an empty, . or .. name reached the host", dos, h.c_str());
        if (k >= names.size())
            fail("more names than the DOS path has", dos, h.c_str());
        if (got != on_disk(at, names[k]))
            fail("not the name that the DOS path and the disk give", dos, h.c_str());
        at += "/" + got;
        i = e;
        k++;
    }
    if (k != names.size())
        fail("fewer names than the DOS path has", dos, h.c_str());
    return 0;
}
