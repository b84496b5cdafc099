// Runs the installer on the headless console in a fresh test world (an
// installation disk with the eleven product files, drives C: and D: with
// AUTOEXEC.BAT and ACAD.LSP) with the keys given, and writes the screen as
// it stands when key AT is about to be read, or as the run leaves it when
// AT is 0, for scripts/screenshots to draw.
//
// usage: screen_cells OUT AT KEYS     (KEYS as bytes: a carriage return is Enter)
#include <stdio.h>
#include <stdlib.h>

#include "platform/headless/headless.h"
#include "frame/frame.h"
#include "tovset/tovset_main.h"
#include "tests/support/install_world.h"
#include "tests/support/screen_cells.h"

namespace {

const char *out;
int at;
bool written;

void shoot()
{
    if (!write_cells(out)) {
        perror(out);
        exit(1);
    }
    written = true;
}

void onkey(int n)
{
    if (n == at)
        shoot();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: screen_cells OUT AT KEYS\n");
        return 2;
    }
    out = argv[1];
    at = atoi(argv[2]);
    install_world w;
    start_world(w, argv[3]);
    hl_onkey(onkey);
    hl_run(tovset_main);
    if (at == 0)
        shoot();
    if (!written) {
        fprintf(stderr, "screen_cells: the run ended before key %d\n", at);
        return 1;
    }
    return 0;
}
