// DOS names in UTF-8 and back, and the capitals DOS gives them.
#include <gtest/gtest.h>
#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "platform/files/dosname.h"
#include "platform/files/hostwalk.h"
#include "platform/text/cp437.h"

namespace {

std::string utf8_of(const char *dos)
{
    char out[64];
    return dos_utf8(dos, out, sizeof out) == 0 ? out : "<none>";
}

std::string dos_of(const char *utf8)
{
    char out[64];
    return dos_of_utf8(utf8, out, sizeof out) == 0 ? out : "<none>";
}

}  // namespace

// Each character a name may hold is its glyph in UTF-8 (as the C
// library reads it), and that is read back as the same code.
TEST(dosname, every_name_character_goes_there_and_back)
{
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no UTF-8 locale here";
    for (int c = 0x20; c < 256; c++) {
        if (c == 0x7f)
            continue;
        SCOPED_TRACE(c);
        const char name[] = {'A', (char)c, 'Z', 0};
        const std::string u = utf8_of(name);
        wchar_t w[4] = {};
        EXPECT_EQ(mbstowcs(w, u.c_str(), 4), 3u) << "no UTF-8";
        EXPECT_EQ((unsigned long)w[1], c < 0x80 ? (unsigned long)c : cp437_uni[c]);
        EXPECT_EQ(dos_of(u.c_str()), name);
    }
    setlocale(LC_CTYPE, "C");
    EXPECT_EQ(utf8_of("RUV\x82"), "RUV\xc3\xa9");  // e acute
}

// A host name that DOS cannot spell is no DOS name at all.
TEST(dosname, what_is_no_code_page_name_is_refused)
{
    const char *const bad[] = {
        "RUV\x82",              // a code page byte as it is: no UTF-8
        "RUV\xc3",              // cut short
        "RUV\xc3\x29",          // no continuation
        "RUV\xc1\xa9",          // overlong
        "RUV\xed\xa0\x80",      // a surrogate
        "RUV\xe2\x82\xac",      // the euro, not on the page
        "GRO\xce\xb2",          // a Greek beta typed for the sharp s
        "RUV\xf0\x9f\x98\x80",  // beyond the plane the page lies in
    };
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        char out[64];
        errno = 0;
        EXPECT_EQ(dos_of_utf8(b, out, sizeof out), -1);
        EXPECT_EQ(errno, EILSEQ);
    }
}

// A host name as the screen shows it: each character in the code page, a
// "?" for one the page lacks, for a control character, and for bytes that
// are no character; cut to the buffer.
TEST(dosname, a_host_name_is_shown_in_the_code_page)
{
    const struct {
        const char *host, *shown;
        size_t n;
    } cases[] = {
        {"/srv/c/dosbox.conf", "/srv/c/dosbox.conf", 64},
        {"caf\xc3\xa9", "caf\x82", 64},
        {"\xe2\x82\xac"
         "5",
         "?5", 64},           // the euro, not on the page
        {"a\tb", "a?b", 64},  // a control character
        {"a\xc3\x29"
         "b",
         "a?)b", 64},                 // no continuation
        {"a\xe0\x80\xaf", "a?", 64},  // overlong
        {"ab\xe2\x82", "ab?", 64},    // cut short at the end
        {"abcdef", "abc", 4},         // as much as fits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        char out[64];
        dos_shown(c.host, out, c.n);
        EXPECT_STREQ(out, c.shown);
    }
}

TEST(dosname, a_name_that_does_not_fit_is_never_cut)
{
    char out[4];
    EXPECT_EQ(dos_utf8("AB\x82", out, sizeof out), -1);  // 4 bytes and the end
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(dos_utf8("A\x82", out, sizeof out), 0);
    EXPECT_EQ(dos_of_utf8("ABCD", out, sizeof out), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(dos_of_utf8("AB\xc3\xa9", out, sizeof out), 0);
    EXPECT_STREQ(out, "AB\x82");
}

// The letters DOS had both cases of fold; the small accented letters it
// had no capital for keep their accent, and other characters are as they
// are.
TEST(dosname, capitals_as_dos_gave_them)
{
    const struct {
        const char *a, *b;
        int same;
    } cases[] = {
        {"ruv\x82", "RUV\x90", 1},  // e acute, E acute
        {"\x81\x84\x86\x87\x91\x94\xa4", "\x9a\x8e\x8f\x80\x92\x99\xa5", 1},
        {"RUV\x85", "RUVA", 0},  // a grave is no A
        {"RUV\x82", "RUVE", 0},
        {"\xe5", "\xe4", 0},  // Greek stays as it is
        {"abc", "ABCD", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.a);
        EXPECT_EQ(dos_same(k.a, k.b), k.same);
    }
    EXPECT_EQ(dos_upper(0x82), 0x90);
    EXPECT_EQ(dos_upper(0x85), 0x85);
    EXPECT_EQ(dos_upper(0x90), 0x90);
    EXPECT_EQ(dos_upper('z'), 'Z');
}

// A host's entry is a DOS name when all of it reads back as that name in
// DOS's capitals: a match of its start only, or an entry that goes on
// past a matching start into bytes no DOS name holds, is none.
TEST(dosname, a_host_entry_matches_a_dos_name_as_a_whole)
{
    const struct {
        const char *entry, *name;
        int match;
    } cases[] = {
        {"RuvCad", "RUVCAD", 1},
        {"ruv\xc3\xa9", "RUV\x90", 1},  // e acute on the host, E acute asked for
        {"ruv\xc3\xa9", "ruv\x82", 1},
        {"RUV\xc3\xa0", "RUVA", 0},  // a grave is no A
        {"RUVCAD", "RUVCA", 0},
        {"RUVCA", "RUVCAD", 0},
        {"RUV\xe2\x82\xac", "RUV", 0},  // the euro, not on the page
        {"RUV\xc3", "RUV", 0},          // cut short
        {"RUV\xc3\xa9X\xff", "RUV\x82X", 0},
        {"RUV\xc1\xa9", "RUV\x82", 0},  // overlong
        {"R", "", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.entry);
        EXPECT_EQ(host_match(k.entry, k.name), k.match);
    }
}

TEST(dosname, ascii_words_fold_ascii_letters_alone)
{
    EXPECT_TRUE(ascii_same("Mount", "mOUNT"));
    EXPECT_FALSE(ascii_same("mount", "mounts"));
    EXPECT_FALSE(ascii_same("\x82", "\x90"));  // e acute is no letter of a word
    EXPECT_TRUE(ascii_same_n("con.txt", 3, "CON"));
    EXPECT_FALSE(ascii_same_n("co", 2, "CON"));
    EXPECT_FALSE(ascii_same_n("conx", 4, "CON"));
    EXPECT_STREQ(ascii_begins("SET ruvcad=C:", "set "), "ruvcad=C:");
    EXPECT_EQ(ascii_begins("SE", "set"), nullptr);
    char s[] = "c:\\ruv\x82";
    ascii_caps(s);
    EXPECT_STREQ(s, "C:\\RUV\x82");
}
