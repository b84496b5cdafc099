// The key decoder on the bytes terminals send: what keys come out, in what
// order, and when it has to wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys/keydec.h"

namespace {

// One read's worth of bytes, or the escape delay passing with nothing new.
const char *const DELAY = "<delay>";

struct decoded {
    // A key without a character takes two entries, 0 and then its scan code: cursor up is 0, 72.
    std::vector<int> codes;
    bool waits;  // bytes are held for more at the end
};

// Takes keys until the decoder has nothing left (KEYDEC_EMPTY) or holds bytes that may be the
// start of something longer (KEYDEC_MORE). With late set the escape delay counts as passed, so
// held bytes are settled as a key or dropped instead of waited for.
void drain(keydec *k, int late, std::vector<int> *out)
{
    for (;;) {
        int c = keydec_next(k, late);
        if (c == KEYDEC_EMPTY || c == KEYDEC_MORE)
            return;
        out->push_back(c);
    }
}

// Feed the reads in turn, taking every key that is complete after each,
// as the backend does; a DELAY settles what waits.
decoded run(const std::vector<std::string> &reads, int utf8 = 1, keydec *k = nullptr)
{
    keydec own;
    // A decoder handed in is used as it stands, so sequences added to it are kept; utf8 counts
    // only for the one set up here.
    if (!k) {
        k = &own;
        keydec_init(k, utf8);
    }
    decoded d;
    for (const std::string &r : reads) {
        // This compares the text and not the pointer, so a read spelling out the same characters
        // would also count as the delay.
        if (r == DELAY) {
            drain(k, 1, &d.codes);
            continue;
        }
        const unsigned char *p = (const unsigned char *)r.data();
        int left = (int)r.size();
        while (left > 0) {
            // keydec_feed may take fewer bytes than offered. Draining after each call makes room
            // for the rest, and the loop ends only because each pass takes at least one byte.
            int n = keydec_feed(k, p, left);
            p += n;
            left -= n;
            drain(k, 0, &d.codes);
        }
    }
    // The keys are all out by now, so this call takes none; it only tells held bytes from an empty
    // decoder, and without the delay it settles nothing.
    d.waits = keydec_next(k, 0) == KEYDEC_MORE;
    return d;
}

struct key_case {
    const char *name;
    // Each string arrives as one read, so where a sequence is cut between two strings is part of
    // the case.
    std::vector<std::string> reads;
    std::vector<int> codes;
    bool waits;
};

// Some literals are broken in two because a hex escape runs on over following hex digits: "\x1b"
// "a" is Escape and a, while "\x1ba" would be one escape. The NUL case gives its length, since a
// plain literal would end before it. Cases that end in z or x show that what follows a dropped
// sequence survives. In the split "\x1b[1", "5~" nothing comes out after the first read, and the
// second completes F5 as 0, 63.
const key_case cases[] = {
    // characters and controls
    {"printable as their codes", {"aZ1 ~"}, {'a', 'Z', '1', ' ', '~'}, false},
    {"CR and LF are Enter", {"\r", "\n", "x\n"}, {13, 'x', 13}, false},
    {"CR LF is one Enter, also split", {"a\r\nb\r", "\nc"}, {'a', 13, 'b', 13, 'c'}, false},
    {"CR CR is two", {"\r\r"}, {13, 13}, false},
    {"DEL and BS are Backspace, Tab", {"\x7f\b\t"}, {8, 8, 9}, false},
    {"other controls as themselves", {"\x01\x1c"}, {1, 28}, false},
    {"Ctrl-@ as the PC gave it", {std::string("\0", 1)}, {0, 3}, false},
    {"Ctrl-C and Ctrl-Z in their place",
     {"a\x03"
      "b\x1a"},
     {'a', KEYDEC_BREAK, 'b', KEYDEC_SUSPEND},
     false},

    // cursor and function keys
    {"CSI cursor keys",
     {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F"},
     {0, 72, 0, 80, 0, 77, 0, 75, 0, 71, 0, 79},
     false},
    {"SS3 cursor keys",
     {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF"},
     {0, 72, 0, 80, 0, 77, 0, 75, 0, 71, 0, 79},
     false},
    {"editing keys",
     {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~"},
     {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81, 0, 71, 0, 79},
     false},
    {"F1-F4 as SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {0, 59, 0, 60, 0, 61, 0, 62}, false},
    {"F1-F12 as CSI n ~",
     {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
      "\x1b[23~\x1b[24~"},
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134},
     false},
    {"Linux console F1-F5", {"\x1b[[A\x1b[[E"}, {0, 59, 0, 63}, false},
    {"Shift and Ctrl give the plain key",
     {"\x1b[1;5A\x1b[1;2P\x1b[3;5~"},
     {0, 72, 0, 59, 0, 83},
     false},
    {"back tab", {"\x1b[Z"}, {0, 15}, false},
    {"keypad in application mode", {"\x1bOp\x1bOy\x1bOM\x1bOk"}, {'0', '9', 13, '+'}, false},

    // sequences split across reads
    {"split after ESC and after [", {"\x1b", "[", "A"}, {0, 72}, false},
    {"split in the parameters", {"\x1b[1", "5~"}, {0, 63}, false},
    {"split SS3", {"\x1bO", "P"}, {0, 59}, false},
    {"split Linux F-key", {"\x1b[[", "B"}, {0, 60}, false},

    // Escape alone
    {"lone Escape waits for the delay", {"\x1b"}, {}, true},
    {"lone Escape after the delay", {"\x1b", DELAY}, {27}, false},
    {"a key after a settled Escape is itself", {"\x1b", DELAY, "a"}, {27, 'a'}, false},
    {"Escape twice", {"\x1b\x1b", DELAY}, {27, 27}, false},
    {"Escape, the delay, a cursor key", {"\x1b", DELAY, "\x1b[A"}, {27, 0, 72}, false},
    {"a key before Escape comes at once", {"x\x1b"}, {'x'}, true},

    // Alt combinations: never Escape
    {"Alt letters",
     {"\x1b"
      "a\x1bQ\x1bm\x1bZ"},
     {0, 30, 0, 16, 0, 50, 0, 44},
     false},
    {"Alt digits",
     {"\x1b"
      "1\x1b"
      "9\x1b"
      "0"},
     {0, 120, 0, 128, 0, 129},
     false},
    {"Alt letter split across reads", {"\x1b", "x"}, {0, 45}, false},
    {"Alt-O once the delay passes", {"\x1bO", DELAY}, {0, 24}, false},
    {"Alt with Enter, punctuation, Backspace dropped", {"\x1b\r\x1b-\x1b\x7fz"}, {'z'}, false},
    {"Alt-[ dropped once the delay passes", {"\x1b[", DELAY, "z"}, {'z'}, false},
    {"Alt with a cursor key dropped", {"\x1b\x1b[A\x1b[1;3Bz"}, {'z'}, false},
    {"Alt with a character beyond ASCII dropped", {"\x1b\xc3\xa9z"}, {'z'}, false},

    // unknown sequences go whole
    {"unknown CSI", {"\x1b[99~x"}, {'x'}, false},
    {"reports and paste marks", {"\x1b[?1;2c\x1b[200~x\x1b[201~"}, {'x'}, false},
    {"unknown SS3", {"\x1bOzx"}, {'x'}, false},
    {"overlong CSI", {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18X", "x"}, {'x'}, false},
    {"CSI broken off by Enter", {"\x1b[1\r"}, {13}, false},
    {"half a CSI dropped at the delay", {"\x1b[1;", DELAY}, {}, false},

    // UTF-8
    {"UTF-8 in code page 437",
     {"\xc3\xa9\xc2\xbd\xc3\x9f\xe2\x96\x91"},
     {130, 171, 225, 176},
     false},
    {"Greek beta for sharp s", {"\xce\xb2"}, {225}, false},
    {"UTF-8 outside the page refused",
     {"\xe2\x82\xac\xf0\x9f\x98\x80"
      "a"},
     {KEYDEC_REFUSED, KEYDEC_REFUSED, 'a'},
     false},
    {"control pictures are not controls",
     {"\xe2\x98\xba\xe2\x99\xa5"
      "a"},
     {KEYDEC_REFUSED, KEYDEC_REFUSED, 'a'},
     false},
    {"UTF-8 split across reads", {"\xe2\x96", "\x91"}, {176}, false},
    {"UTF-8 half waits", {"\xc3"}, {}, true},
    {"UTF-8 half dropped at the delay", {"\xc3", DELAY, "a"}, {'a'}, false},
    {"broken UTF-8 dropped, the rest kept",
     {"\xa9"
      "a\xc3"
      "b\xc0\xaf"
      "c"},
     {'a', 'b', 'c'},
     false},
    {"surrogate dropped",
     {"\xed\xa0\x80"
      "a"},
     {'a'},
     false},
};

}  // namespace

TEST(keydec, bytes_become_pc_key_codes)
{
    for (const key_case &t : cases) {
        SCOPED_TRACE(t.name);
        // Each case gets a decoder of its own, so bytes left waiting by one cannot reach the next.
        decoded d = run(t.reads);
        EXPECT_EQ(d.codes, t.codes);
        EXPECT_EQ(d.waits, t.waits);
    }
}

// Without UTF-8 a byte is the locale's character: ISO 8859-1 until the
// backend says otherwise. What code page 437 lacks is refused, never
// taken as some other character.
TEST(keydec, eight_bit_input_is_the_locale_s_character)
{
    // In ISO 8859-1 0xE9 is e acute, 130 in the code page, and 0xBD is one half, 171. 0x80 is a
    // control there, with no character to give, so it is refused.
    decoded d = run({"\xe9\xbd\x80"
                     "a"},
                    0);
    EXPECT_EQ(d.codes, (std::vector<int>{130, 171, KEYDEC_REFUSED, 'a'}));

    // Another locale: 0x82 is e acute there, 0xC1 a Cyrillic letter the
    // page lacks, and 0xE9 no character at all.
    unsigned short high[128] = {};
    // The table covers bytes 128 to 255, indexed by the byte less 128, and holds Unicode values:
    // 0x82 is entry 2. Entry 105, for 0xE9, stays 0, which means no character.
    high[0x82 - 128] = 0xe9;
    high[0xc1 - 128] = 0x430;
    keydec k;
    keydec_init(&k, 0);
    // The table goes in after keydec_init, which starts the decoder on ISO 8859-1.
    keydec_high(&k, high);
    keydec_feed(&k, (const unsigned char *)"\x82\xc1\xe9z", 4);
    std::vector<int> got;
    // late is set from the first call, so nothing is held back and the loop can run until
    // KEYDEC_EMPTY alone.
    for (int c; (c = keydec_next(&k, 1)) != KEYDEC_EMPTY;)
        got.push_back(c);
    EXPECT_EQ(got, (std::vector<int>{130, KEYDEC_REFUSED, KEYDEC_REFUSED, 'z'}));
}

TEST(keydec, a_paste_comes_out_whole_and_in_order)
{
    std::string paste, line = "C:\\RUVCAD\\";
    std::vector<int> want;
    for (int i = 0; i < 40; i++) {
        // Each round adds 10 characters, CR LF and a cursor key, 15 bytes, so the paste is 600
        // bytes in a single read. run feeds it in as many pieces as the decoder asks for, and a
        // piece may end inside a sequence.
        paste += line + "\r\n" + "\x1b[A";
        for (char c : line)
            want.push_back((unsigned char)c);
        // CR LF comes out as one 13 and the cursor key as 0, 72, so a round gives 13 codes and the
        // whole paste 520.
        want.insert(want.end(), {13, 0, 72});
    }
    decoded d = run({paste});
    EXPECT_EQ(d.codes, want);
    EXPECT_FALSE(d.waits);
}

TEST(keydec, learnt_sequences_come_first_and_are_waited_for)
{
    keydec k;
    keydec_init(&k, 1);
    EXPECT_EQ(keydec_add(&k, "\x1b[25~", SC_F12), 0);
    // The table above has ESC O p and ESC O y as the keypad's 0 and 9, and w lies between them.
    // Coming out as Home shows that a learnt sequence wins over the built-in reading.
    EXPECT_EQ(keydec_add(&k, "\x1bOw", SC_HOME), 0);
    // Had this been taken, the x at the end of the input below would come out as cursor up.
    EXPECT_EQ(keydec_add(&k, "x", SC_UP), -1);                      // not a sequence
    EXPECT_EQ(keydec_add(&k, "\x1b[123456789012345~", SC_UP), -1);  // too long to keep

    // The learnt F12 is cut after its 2, so the decoder must hold the first read until "5~"
    // completes it. Passing k keeps run from setting up a fresh decoder without the learnt
    // sequences.
    decoded d = run({"\x1b[2", "5~", "\x1bOw", "x"}, 1, &k);
    EXPECT_EQ(d.codes, (std::vector<int>{0, 134, 0, 71, 'x'}));
}
