// Pieces every prompt shares: its work texts, the question row with its
// answer field, the wipes and the retry message. Rows and columns are the
// text window's, from 1.
#ifndef QUESTIONS_PROMPT_H
#define QUESTIONS_PROMPT_H

#include <stddef.h>

#include "platform/screen/textscr.h"

// A work text of n bytes from the heap; a failed take ends the run.
char *prm_take(size_t n);

// "%s <%s> ? " from the prompt and the default, in a work text sized to
// hold it whole.
char *prm_question(const char *prompt, const char *def);

// Blank the question row across the window's 76 columns, write the
// question from its column 1 in prompt colours, then the answer field of
// `width` cells (at most BL_LEN) in field colours. The cursor is left on the
// field's first cell, whose position is returned.
scr::_rccoord prm_ask(short row, const char *question, int width);

// Write the BL_LEN blanks of bl from (row, col) in prompt colours.
void prm_wipe(short row, short col);

// A retry message at (row, col) in warning colours.
void prm_warn(short row, short col, const char *msg);

// Text at (row, col) in prompt colours.
void prm_show(short row, short col, const char *text);

#endif
