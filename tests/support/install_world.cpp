/*
 * Lays out two drives and an installation disk as host directories under one temporary directory,
 * then points the headless console at them. The world has to outlive the run, which works on those
 * directories through the drive mappings. Expected texts go through at_c, which relies on native
 * for the path form.
 */
#include "tests/support/install_world.h"

#include <sys/stat.h>

#include "platform/files/drives.h"
#include "platform/headless/headless.h"
#include "tests/support/fresh.h"

const std::string old_autoexec = "@ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string old_acadlsp = "(setvar \"CMDECHO\" 0)\r\n(princ)";

std::string product_bytes(const std::string &name)
{
    std::string s = name + "\r\n\x1a\n\r\r\n";
    // 7 shares no factor with 256, so the first 256 steps give every byte value once; i = 37 gives
    // 259, stored as 3.
    for (int i = 0; i < 300; i++)
        s += (char)(i * 7);
    return s;
}

install_world::install_world(bool text_files)
{
    c = t / "C";
    d = t / "D";
    disk = t / "disk";
    for (const std::string &dir : {c, d, disk})
        mkdir(dir.c_str(), 0755);
    for (const std::string &root : {c, d}) {
        mkdir((root + "/ACADR13").c_str(), 0755);
        mkdir((root + "/ACADR13/COMMON").c_str(), 0755);
        mkdir((root + "/ACADR13/COMMON/SUPPORT").c_str(), 0755);
        if (text_files) {
            put_file(bat(root), old_autoexec);
            put_file(lsp(root), old_acadlsp);
        }
    }
    for (const std::string &f : product_files)
        put_file(disk + "/" + f, product_bytes(f));
}

void start_world(const install_world &w, const char *keys)
{
    // Must precede hl_keys, since the reset drops waiting keys; it leaves the drive table alone,
    // hence drv_clear.
    fresh_run();
    drv_clear();
    drv_map('C', w.c.c_str());
    drv_map('D', w.d.c_str());
    drv_start(w.disk.c_str());
    hl_keys(keys);
}

std::string native(const std::string &host)
{
#ifdef _WIN32
    std::string n;
    for (char ch : host) {
        ch = ch == '/' ? '\\' : ch;
        if (!(ch == '\\' && !n.empty() && n.back() == '\\'))
            n += ch;
    }
    return n;
#else
    return host;
#endif
}

std::string at_c(std::string s, const install_world &w)
{
    for (size_t i; (i = s.find("{C}")) != std::string::npos;) {
        // The bracket itself stays; without one, end is npos and the path runs to the end of the
        // text.
        size_t end = s.find(')', i);
        s.replace(i, end - i, native(w.c + s.substr(i + 3, end - i - 3)));
    }
    return s;
}
