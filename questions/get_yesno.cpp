// The yes/no question: Y or N, Enter for the default, Escape to cancel.
#include "questions/questions.h"

#include <stdio.h>
#include <string.h>

#include "platform/files/heap.h"
#include "platform/keys/keycodes.h"
#include "platform/screen/textscr.h"
#include "questions/prompt.h"

using namespace scr;

short get_yesno(const char *prompt, char def)
{
    // Sized for the prompt it is given: the file-location prompt puts a
    // whole path into its create question, and none of it may be lost.
    size_t n = strlen(prompt) + sizeof " <?> ? ";
    char *q = prm_take(n);
    snprintf(q, n, "%s <%c> ? ", prompt, def);
    short r = _gettextposition().row;
    _rccoord p = prm_ask((short)(r + 1), q, 1);
    short c = inkey(INK_YESNO, (short)(unsigned char)def, PC_ESCAPE);
    prm_wipe(p.row, p.col);
    snprintf(q, n, "%c", (char)c);
    prm_show(p.row, p.col, q);
    _settextposition((short)(r + 1), 1);
    give(q);
    return c;
}
