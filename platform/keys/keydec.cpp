// Terminal bytes into PC key codes. Each call looks at the bytes at the
// head of the buffer and either takes a whole key, drops bytes that mean
// no key, or says that it has to see more first.
#include "platform/keys/keydec.h"

#include <string.h>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace {

enum {
    NONE = -1,
    CSI_MAX = 32,  // a control sequence longer than this is noise
};

// What one look at the head of the buffer found.
struct step {
    int wait;  // the bytes so far may begin a longer sequence
    int used;  // bytes taken from the head
    int code;  // key code, KEYDEC_BREAK, KEYDEC_SUSPEND, or NONE for no key
    int scan;  // second code of a two-code key, or NONE
};

step more()
{
    return step{1, 0, NONE, NONE};
}
step one(int used, int code)
{
    return step{0, used, code, NONE};
}
step two(int used, int scan)
{
    return step{0, used, 0, scan};
}

// An Alt combination of a letter or a digit has a scan code of its own on
// the PC; nothing else does that this program could use.
int alt_scan(int b)
{
    // The letter rows of the keyboard from scan code 16; a dot stands for
    // a key that is no letter.
    static const char rows[] = "qwertyuiop....asdfghjkl.....zxcvbnm";
    if (b >= '1' && b <= '9')
        return 120 + (b - '1');
    if (b == '0')
        return 129;
    if (b >= 'A' && b <= 'Z')
        b += 'a' - 'A';
    if (b < 'a' || b > 'z')
        return 0;
    for (int i = 0; i < (int)sizeof rows - 1; i++)
        if (rows[i] == b)
            return 16 + i;
    return 0;
}

// The keys of the "CSI n ~" form: xterm, the Linux console and rxvt.
int tilde_scan(int n)
{
    switch (n) {
    case 1:
    case 7: return SC_HOME;
    case 2: return SC_INS;
    case 3: return SC_DEL;
    case 4:
    case 8: return SC_END;
    case 5: return SC_PGUP;
    case 6: return SC_PGDN;
    case 23: return SC_F11;
    case 24: return SC_F12;
    }
    if (n >= 11 && n <= 15)
        return SC_F1 + (n - 11);
    if (n >= 17 && n <= 21)
        return SC_F1 + 5 + (n - 17);
    return NONE;
}

// The scan code of a finished control sequence, from its parameters and
// its final byte, or NONE. Shift and Ctrl give the plain key; Alt is an
// Alt combination, which the PC had no code for here.
int csi_scan(const unsigned char *p, int n, int fin)
{
    int num[2] = {0, 0};
    int at = 0;
    if (n > 0 && p[0] >= '<' && p[0] <= '?')
        return NONE;  // private parameters: a report, not a key
    for (int i = 0; i < n; i++) {
        if (p[i] >= '0' && p[i] <= '9') {
            if (at < 2 && num[at] < 1000)
                num[at] = num[at] * 10 + (p[i] - '0');
        } else if (p[i] == ';') {
            at++;
        } else {
            return NONE;  // intermediate bytes: not a key we know
        }
    }
    int key = num[0] ? num[0] : 1;
    int mods = num[1] ? num[1] - 1 : 0;
    if (mods & 2)
        return NONE;
    switch (fin) {
    case 'A': return SC_UP;
    case 'B': return SC_DOWN;
    case 'C': return SC_RIGHT;
    case 'D': return SC_LEFT;
    case 'H': return SC_HOME;
    case 'F': return SC_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return SC_F1 + (fin - 'P');
    case 'Z': return SC_BACKTAB;
    case '~':
    case '^':
    case '@':
    case '$': return tilde_scan(key);
    }
    return NONE;
}

// A control sequence, ESC [ parameters final, starting at o. Everything
// from the head up to its end is taken, so that an Alt in front of it
// (at o - 1) goes with it.
step csi(keydec *k, int o, int late)
{
    int i = o + 2;
    for (; i < k->len; i++) {
        int b = k->buf[i];
        if (i - o >= CSI_MAX) {
            // Too long to hold: drop it as it goes, up to its final byte.
            k->skipping = 1;
            return one(i, NONE);
        }
        if ((b >= 0x30 && b <= 0x3f) || (b >= 0x20 && b <= 0x2f && b != '$'))
            continue;
        if ((b >= 0x40 && b <= 0x7e) || b == '$') {
            int sc = csi_scan(k->buf + o + 2, i - (o + 2), b);
            if (o > 0 || sc == NONE)
                return one(i + 1, NONE);
            return two(i + 1, sc);
        }
        return one(i, NONE);  // broken off by another key: drop the start
    }
    return late ? one(k->len, NONE) : more();
}

// ESC O final: the cursor keys in application mode, F1 to F4 and the
// keypad. ESC O with nothing fitting after it is Alt-O.
step ss3(const keydec *k, int o, int late)
{
    int i = o + 2;
    while (i < k->len && ((k->buf[i] >= '0' && k->buf[i] <= '9') || k->buf[i] == ';'))
        i++;
    if (i >= k->len) {
        if (!late)
            return more();
        if (i == o + 2 && o == 0)
            return two(2, alt_scan('O'));
        return one(k->len, NONE);
    }
    int b = k->buf[i];
    if (b < 0x40 || b > 0x7e) {
        if (i == o + 2 && o == 0)
            return two(2, alt_scan('O'));
        return one(i, NONE);
    }
    if (o > 0)
        return one(i + 1, NONE);
    if (b == 'M')
        return one(i + 1, PC_ENTER);
    if (b == 'X')
        return one(i + 1, '=');
    if (b >= 'j' && b <= 'y')
        return one(i + 1, "*+,-./0123456789"[b - 'j']);
    int sc = csi_scan(k->buf + o + 2, i - (o + 2), b);
    if (sc == NONE || sc == SC_BACKTAB)
        return one(i + 1, NONE);
    return two(i + 1, sc);
}

// One UTF-8 character at the head, as its code page 437 code.
step utf8(const keydec *k, int late)
{
    unsigned long u = 0;
    int n = utf8_get(k->buf, (size_t)k->len, &u);
    if (n == 0)
        return late ? one(k->len, NONE) : more();
    if (n < 0)
        return one(-n, NONE);
    int c = cp437_from_uni(u);
    return one(n, c >= 128 ? c : KEYDEC_REFUSED);
}

step escape(keydec *k, int late)
{
    if (k->len == 1)
        return late ? one(1, PC_ESCAPE) : more();

    // The sequences this terminal is known to send come first.
    int partial = 0;
    for (int i = 0; i < k->nseq; i++) {
        int n = (int)strlen(k->seq[i]);
        int m = n < k->len ? n : k->len;
        if (memcmp(k->buf, k->seq[i], (size_t)m) != 0)
            continue;
        if (n <= k->len)
            return two(n, k->scan[i]);
        partial = 1;
    }
    if (partial && !late)
        return more();

    int b = k->buf[1];
    if (b == '[')
        return csi(k, 0, late);
    if (b == 'O')
        return ss3(k, 0, late);
    if (b == PC_ESCAPE) {
        // Alt with a cursor key (ESC ESC [ A) is dropped whole; Escape
        // pressed twice is two Escapes.
        if (k->len == 2)
            return late ? one(1, PC_ESCAPE) : more();
        if (k->buf[2] == '[')
            return csi(k, 1, late);
        if (k->buf[2] == 'O')
            return ss3(k, 1, late);
        return one(1, PC_ESCAPE);
    }
    int sc = alt_scan(b);
    if (sc)
        return two(2, sc);
    int n = k->utf8 ? utf8_len(b) : 0;
    if (n > 1) {
        // Alt with a character beyond ASCII: drop the character whole.
        if (k->len < 1 + n && !late)
            return more();
        return one(k->len < 1 + n ? k->len : 1 + n, NONE);
    }
    return one(2, NONE);  // Alt with anything else
}

step look(keydec *k, int late)
{
    int b = k->buf[0];
    if (k->skipping) {
        if (b >= 0x20 && b <= 0x3f)
            return one(1, NONE);
        k->skipping = 0;
        if (b >= 0x40 && b <= 0x7e)
            return one(1, NONE);
    }
    if (k->after_cr) {
        k->after_cr = 0;
        if (b == '\n')
            return one(1, NONE);
    }
    switch (b) {
    case PC_ESCAPE: return escape(k, late);
    case PC_CTRL_C: return one(1, KEYDEC_BREAK);
    case PC_CTRL_Z: return one(1, KEYDEC_SUSPEND);
    case '\r': k->after_cr = 1; return one(1, PC_ENTER);
    case '\n': return one(1, PC_ENTER);
    case 127: return one(1, PC_BACKSPACE);
    case 0: return two(1, SC_CTRL_AT);  // Ctrl-@, as the PC gave it
    }
    if (b < 128)
        return one(1, b);
    if (k->utf8)
        return utf8(k, late);
    int u = k->high[b - 128];
    int c = u ? cp437_from_uni((unsigned long)u) : -1;
    return one(1, c >= 128 ? c : KEYDEC_REFUSED);
}

void take_bytes(keydec *k, int n)
{
    if (n > k->len)
        n = k->len;
    memmove(k->buf, k->buf + n, (size_t)(k->len - n));
    k->len -= n;
}

}  // namespace

void keydec_init(keydec *k, int utf8)
{
    memset(k, 0, sizeof *k);
    k->pend = NONE;
    k->utf8 = utf8;
    for (int i = 0; i < 128; i++)
        k->high[i] = (unsigned short)(128 + i);
    // The Linux console's F1 to F5 look like control sequences that end
    // too early; named here, they are waited for whole.
    static const char linux_f[] = "ABCDE";
    for (int i = 0; i < 5; i++) {
        char s[5] = {PC_ESCAPE, '[', '[', linux_f[i], 0};
        keydec_add(k, s, SC_F1 + i);
    }
}

int keydec_add(keydec *k, const char *seq, int scan)
{
    size_t n = strlen(seq);
    if (seq[0] != PC_ESCAPE || n < 2 || n >= KEYDEC_SEQLEN || k->nseq >= KEYDEC_SEQS)
        return -1;
    memcpy(k->seq[k->nseq], seq, n + 1);
    k->scan[k->nseq] = (unsigned char)scan;
    k->nseq++;
    return 0;
}

void keydec_high(keydec *k, const unsigned short high[128])
{
    memcpy(k->high, high, sizeof k->high);
}

int keydec_room(const keydec *k)
{
    return KEYDEC_BUF - k->len;
}

int keydec_feed(keydec *k, const unsigned char *bytes, int n)
{
    if (n > keydec_room(k))
        n = keydec_room(k);
    if (n <= 0)
        return 0;
    memcpy(k->buf + k->len, bytes, (size_t)n);
    k->len += n;
    return n;
}

int keydec_next(keydec *k, int late)
{
    if (k->pend != NONE) {
        int c = k->pend;
        k->pend = NONE;
        return c;
    }
    while (k->len > 0) {
        step s = look(k, late);
        if (s.wait)
            return KEYDEC_MORE;
        take_bytes(k, s.used);
        if (s.code != NONE) {
            k->pend = s.scan;
            return s.code;
        }
    }
    return KEYDEC_EMPTY;
}

int keydec_holds(keydec *k, int byte, int take)
{
    unsigned char *p = (unsigned char *)memchr(k->buf, byte, (size_t)k->len);
    if (!p)
        return 0;
    if (take) {
        int at = (int)(p - k->buf);
        memmove(p, p + 1, (size_t)(k->len - at - 1));
        k->len--;
    }
    return 1;
}
