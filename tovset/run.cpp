// tovset_main, the interactive run from start to end: buffers, title
// screen, text window, the questions, the installation, the completion
// message.
#include <string.h>

#include "platform/screen/console.h"
#include "platform/files/heap.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/textscr.h"
#include "tovset/frame.h"
#include "tovset/install.h"

using namespace scr;

namespace {

// Carries one interactive installation from empty buffers to the restored video mode. The buffers
// come first because ask_questions writes the replies into them, partly through the answers
// structure and partly through shared pointers such as drive and path. install_files then works
// from the same structure.
char *take_or_fail(size_t n)
{
    char *p = (char *)take(n);
    if (!p)
        mem_err();
    p[0] = 0;
    return p;
}

}  // namespace

void tovset_main()
{
    answers a;
    drive = take_or_fail(3);
    a.lpath = take_or_fail(81);
    a.apath = take_or_fail(81);
    ctname = take_or_fail(81);
    tkname = take_or_fail(81);
    path = take_or_fail(81);
    a.buf = take_or_fail(81);
    bl1 = take_or_fail(81);
    bl = take_or_fail(241);
    a.modauto = a.autolsp = 'N';

    // The last byte of each buffer, 240 of 241 and 80 of 81, ends its string of blanks.
    memset(bl, ' ', 240);
    bl[240] = 0;
    memset(bl1, ' ', 80);
    bl1[80] = 0;

    start_screen();
    _settextwindow(3, 4, 23, 79);

    ask_questions(&a);
    install_files(&a);

    _outtext("\n\nInstallation complete, press any key to return to system.");
    kbd_key();
    set_colors(RESTORED_FG, RESTORED_BG);
    _setvideomode(_DEFAULTMODE);
    con_end(0);
}
