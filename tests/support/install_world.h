// A world for whole runs of the installer on the headless console: an
// installation disk with the eleven product files, a drive C: (and D:) with
// AUTOEXEC.BAT and ACAD.LSP where the defaults look for them.
#ifndef TESTS_INSTALL_WORLD_H
#define TESTS_INSTALL_WORLD_H

#include <string>

#include "tests/support/texts.h"
#include "tests/support/tmpdir.h"

// Each product file distinct, and holding every byte a text translation
// would change (CR, LF, Ctrl-Z).
std::string product_bytes(const std::string &name);

extern const std::string old_autoexec;  // two CR LF lines
extern const std::string old_acadlsp;   // its last line without a line end

struct install_world {
    tmpdir t;
    std::string c, d, disk;  // host directories of C:, D: and the disk
    explicit install_world(bool text_files = true);
    std::string bat(const std::string &root) const
    {
        return root + "/AUTOEXEC.BAT";
    }
    std::string lsp(const std::string &root) const
    {
        return root + "/ACADR13/COMMON/SUPPORT/ACAD.LSP";
    }
};

// A host path as the run names it: on Windows in the host's own form,
// backslashes, none doubled; elsewhere as it is.
std::string native(const std::string &host);

// The text with every "{C}" made the host directory of the world's drive
// C:, and the path after it up to its closing bracket in the host's own
// form, as a summary names it.
std::string at_c(std::string s, const install_world &w);

// A fresh console with these keys waiting, C: and D: mapped and the disk
// (held by no drive, so A:) current. The caller then runs tovset_main.
void start_world(const install_world &w, const char *keys);

#endif
