// The key decoder: the bytes a terminal sends, turned into the key codes
// a PC keyboard delivered. Printable characters come as their codes (text
// typed in UTF-8 as its code page 437 code), Enter as 13, Escape 27,
// Backspace 8, Tab 9, and a cursor or function key as two codes, 0 and its
// scan code.
//
// Decoded here rather than by ncurses' keypad mode, which has no PC codes to
// give, splits Alt+key into Escape and the key, and holds Escape a second.
//
// Host-independent: the backend reads the bytes, feeds them in and keeps
// the time. A lone Escape and the start of a sequence begin with the same
// byte; the decoder says when it cannot tell yet (KEYDEC_MORE), and the
// backend asks again with late set once a short delay has passed without
// more bytes.
#ifndef PLATFORM_KEYS_KEYDEC_H
#define PLATFORM_KEYS_KEYDEC_H

#include "platform/keys/keycodes.h"

enum {
    KEYDEC_EMPTY = -10,    // nothing waiting: read more bytes
    KEYDEC_MORE = -11,     // a sequence may have begun: more bytes, or the delay
    KEYDEC_BREAK = -12,    // Ctrl-C
    KEYDEC_SUSPEND = -13,  // Ctrl-Z
    KEYDEC_REFUSED = -14,  // a character code page 437 has no code for
};

enum {
    KEYDEC_BUF = 64,     // bytes held; far more than the longest sequence
    KEYDEC_SEQS = 48,    // sequences learnt from the terminal description
    KEYDEC_SEQLEN = 16,  // longest such sequence, with its terminating zero
};

struct keydec {
    unsigned char buf[KEYDEC_BUF];
    int len;
    int pend;                  // the scan code still to deliver, or -1
    int after_cr;              // a line feed right after a carriage return is the same Enter
    int skipping;              // inside an overlong control sequence that is being dropped
    int utf8;                  // bytes above 127 are UTF-8; otherwise see `high`
    unsigned short high[128];  // the character of each byte from 128, 0 for none
    int nseq;
    char seq[KEYDEC_SEQS][KEYDEC_SEQLEN];
    unsigned char scan[KEYDEC_SEQS];
};

// An empty decoder that knows the usual xterm, tmux and Linux console keys.
void keydec_init(keydec *k, int utf8);

// The characters of a locale of one byte a character: for each byte from
// 128 on, its Unicode character, or 0 where a byte alone is none. Without
// this call such bytes are ISO 8859-1. Not used when utf8 is set.
void keydec_high(keydec *k, const unsigned short high[128]);

// Learn one more key sequence (from the terminal description). Only
// sequences that begin with Escape are taken: 0, or -1 when it is not.
int keydec_add(keydec *k, const char *seq, int scan);

// Room for bytes, and feeding them in: the number of bytes taken.
int keydec_room(const keydec *k);
int keydec_feed(keydec *k, const unsigned char *bytes, int n);

// The next key code (0 to 255), KEYDEC_BREAK, KEYDEC_SUSPEND or
// KEYDEC_REFUSED (a typed character that code page 437 lacks); or
// KEYDEC_EMPTY or KEYDEC_MORE when no key is complete. With late set, bytes that wait for
// more are settled now: a lone Escape is Escape, a broken sequence is
// dropped.
int keydec_next(keydec *k, int late);

// 1 when this byte waits among the bytes not yet decoded; with take set it
// is taken out of them (the bytes around it stay as they were).
int keydec_holds(keydec *k, int byte, int take);

#endif
