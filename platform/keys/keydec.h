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
// byte; the decoder says when it cannot tell yet (KD_MORE), and the
// backend asks again with late set once a short delay has passed without
// more bytes.
#ifndef PLATFORM_KEYS_KEYDEC_H
#define PLATFORM_KEYS_KEYDEC_H

enum {
    KD_EMPTY = -10,     // nothing waiting: read more bytes
    KD_MORE = -11,      // a sequence may have begun: more bytes, or the delay
    KD_BREAK = -12,     // Ctrl-C
    KD_SUSPEND = -13,   // Ctrl-Z
};

// Scan codes of the two-code keys.
enum {
    SC_F1 = 59, SC_F10 = 68, SC_F11 = 133, SC_F12 = 134,
    SC_HOME = 71, SC_UP = 72, SC_PGUP = 73, SC_LEFT = 75, SC_RIGHT = 77,
    SC_END = 79, SC_DOWN = 80, SC_PGDN = 81, SC_INS = 82, SC_DEL = 83,
    SC_BACKTAB = 15,
};

enum {
    KD_BUF = 64,        // bytes held; far more than the longest sequence
    KD_SEQS = 48,       // sequences learnt from the terminal description
    KD_SEQLEN = 16,     // longest such sequence, with its terminating zero
};

struct keydec {
    unsigned char buf[KD_BUF];
    int len;
    int pend;           // the scan code still to deliver, or -1
    int after_cr;       // a line feed right after a carriage return is the same Enter
    int skipping;       // inside an overlong control sequence that is being dropped
    int utf8;           // bytes above 127 are UTF-8; otherwise ISO 8859-1
    int nseq;
    char seq[KD_SEQS][KD_SEQLEN];
    unsigned char scan[KD_SEQS];
};

// An empty decoder that knows the usual xterm, tmux and Linux console keys.
void kd_init(keydec *k, int utf8);

// Learn one more key sequence (from the terminal description). Only
// sequences that begin with Escape are taken: 0, or -1 when it is not.
int kd_add(keydec *k, const char *seq, int scan);

// Room for bytes, and feeding them in: the number of bytes taken.
int kd_room(const keydec *k);
int kd_feed(keydec *k, const unsigned char *bytes, int n);

// The next key code (0 to 255), KD_BREAK or KD_SUSPEND; or KD_EMPTY or
// KD_MORE when no key is complete. With late set, bytes that wait for
// more are settled now: a lone Escape is Escape, a broken sequence is
// dropped.
int kd_next(keydec *k, int late);

#endif
