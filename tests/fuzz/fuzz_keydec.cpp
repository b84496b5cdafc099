// The key decoder on any bytes, in any reads, with any sequences learnt:
// only key codes come out, a two-code key always has its second code
// next, the delay settles whatever waits, and the decoder never fills up
// so that it can take no more.
//
// Input: a byte of settings (UTF-8 or not, how many sequences to learn),
// the sequences (a length, the bytes, a scan code), then reads, each a
// length and its bytes; a length of 0 is the escape delay passing.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/keys/keydec.h"

namespace {

struct reader {
    const uint8_t *p;
    size_t n;
    int byte()
    {
        return n ? (n--, *p++) : 0;
    }
};

[[noreturn]] void fail(const char *what, int a = 0)
{
    fprintf(stderr, "%s (%d)\n", what, a);
    abort();
}

void check_state(const keydec *k)
{
    if (k->len < 0 || k->len > KEYDEC_BUF)
        fail("bytes held out of range", k->len);
    if (k->nseq < 0 || k->nseq > KEYDEC_SEQS)
        fail("sequences out of range", k->nseq);
    for (int i = 0; i < k->nseq; i++)
        if (strnlen(k->seq[i], KEYDEC_SEQLEN) >= KEYDEC_SEQLEN)
            fail("a learnt sequence without its end", i);
}

// Take every key that is complete; with late set nothing may wait after.
void drain(keydec *k, int late)
{
    for (int steps = 0;; steps++) {
        if (steps > 4 * KEYDEC_BUF + 8)
            fail("the decoder never runs dry");
        int c = keydec_next(k, late);
        check_state(k);
        if (c == KEYDEC_EMPTY)
            return;
        if (c == KEYDEC_MORE) {
            if (late)
                fail("still waiting after the delay");
            return;
        }
        if (c == KEYDEC_BREAK || c == KEYDEC_SUSPEND || c == KEYDEC_REFUSED)
            continue;
        if (c < 0 || c > 255)
            fail("not a key code", c);
        if (c == 0) {
            int scan = keydec_next(k, 0);
            if (scan < 0 || scan > 255)
                fail("a lead 0 without its second code", scan);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reader in{data, size};
    int set = in.byte();
    keydec *k = new keydec;
    keydec_init(k, set & 1);
    check_state(k);

    for (int i = 0, n = (set >> 1) % 8; i < n; i++) {
        char seq[KEYDEC_SEQLEN + 8];
        int len = in.byte() % (int)sizeof seq;
        for (int j = 0; j < len; j++)
            seq[j] = (char)in.byte();
        seq[len] = 0;
        keydec_add(k, seq, in.byte());
        check_state(k);
    }

    unsigned char chunk[256];
    while (in.n) {
        int len = in.byte();
        if (len == 0) {
            drain(k, 1);
            continue;
        }
        int got = 0;
        while (got < len && in.n)
            chunk[got++] = (unsigned char)in.byte();
        const unsigned char *p = chunk;
        while (got > 0) {
            int room = keydec_room(k);
            int took = keydec_feed(k, p, got);
            if (took < 0 || took > got || took > room)
                fail("took more than it was given or had room for", took);
            check_state(k);
            p += took;
            got -= took;
            drain(k, 0);
            if (took == 0) {
                // Full: the delay must make room.
                drain(k, 1);
                if (keydec_room(k) == 0)
                    fail("full, and the delay makes no room");
            }
        }
    }
    drain(k, 1);
    if (k->len != 0 || keydec_next(k, 1) != KEYDEC_EMPTY)
        fail("bytes left once the delay has settled them", k->len);
    delete k;
    return 0;
}
