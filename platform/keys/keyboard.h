// The keyboard as the program sees it: one key without echo, and a line
// with echo. Break (Ctrl-C) and the end of input are handled here, once.
#ifndef PLATFORM_KEYS_KEYBOARD_H
#define PLATFORM_KEYS_KEYBOARD_H

// One key code without echo, 0 to 255. A cursor or function key arrives as
// 0 and then its scan code, one per call.
int kbd_key();

// The key that ends the run at its last message (done, cancelled, an
// error): there the end of input is that key too, and CON_EOF comes back.
// The screen has said all there is to say; a script of keys that ends
// here has seen the whole run.
int kbd_last_key();

// Read a line with echo at the cursor, in the colours already on the
// screen, up to Enter. Takes at most size-1 characters; further keys are
// refused. Backspace takes back what was typed. The line is stored without
// its end. At the end of input the line is empty.
void kbd_line(char *buf, int size);

// Ctrl-C: end at once with status 130, without any message.
[[noreturn]] void kbd_break();

// Forget that input has ended (for a new run in the same process).
void kbd_reset();

#endif
