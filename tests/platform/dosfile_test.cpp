// DOS files on real files: the two modes, the bounded line read, the copy,
// and the failures a caller must be told of.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "tests/support/same_bytes.h"
#include "tests/platform/disk_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

// What reading as text must give, one byte at a time, for comparison.
std::string text_of(const std::string &raw)
{
    std::string s;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] == 0x1a)
            break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        s += raw[i];
    }
    return s;
}

std::string read_getc(const char *dos, const char *mode)
{
    dfile *f = dopen(dos, mode);
    EXPECT_TRUE(f);
    std::string s;
    if (!f)
        return s;
    for (int c; (c = dgetc(f)) >= 0;)
        s += (char)c;
    EXPECT_EQ(dclose(f), 0);
    return s;
}

std::string read_gets(const char *dos, int n)
{
    dfile *f = dopen(dos, "r");
    EXPECT_TRUE(f);
    std::string s;
    if (!f)
        return s;
    std::string buf(n, '#');
    while (dgets(&buf[0], n, f))
        s += buf.c_str();
    EXPECT_EQ(dclose(f), 0);
    return s;
}

// Bytes that look like nothing in particular, with CR, LF and Ctrl-Z
// among them.
std::string noise(size_t n, unsigned seed)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s[i] = (char)(seed >> 16);
    }
    return s;
}

}  // namespace

TEST(dosfile, text_read_translates_cr_lf_and_stops_at_ctrl_z)
{
    disk d;
    struct {
        const char *name;
        std::string raw, text;
    } cases[] = {
        {"cr lf pairs", "a\r\nb\r\n", "a\nb\n"},
        {"lf alone", "a\nb", "a\nb"},
        {"lone cr stays", "a\rb\r", "a\rb\r"},
        {"cr cr lf", "a\r\r\nb", "a\r\nb"},
        {"lf cr", "\n\r", "\n\r"},
        {"ctrl-z ends the text", std::string("ab\x1a\r\ncd", 7), "ab"},
        {"cr before ctrl-z is lone", std::string("x\r\x1a\n", 4), "x\r"},
        {"ctrl-z first", std::string("\x1a" "abc", 4), ""},
        {"nothing after a ctrl-z is read", "ab\x1a" + std::string(1 << 20, 'x'), "ab"},
        {"empty", "", ""},
        {"nul bytes pass", std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        put_file(d / "T.TXT", k.raw);
        EXPECT_TRUE(same(read_getc("C:\\t.txt", "r"), k.text));
        EXPECT_TRUE(same(read_getc("C:\\t.txt", "rb"), k.raw));
    }
}

TEST(dosfile, text_read_across_block_boundaries)
{
    // CR LF pairs and lone CRs at every power-of-two boundary a buffer might
    // have, in a file of bytes of every kind: the reference is one byte at
    // a time, so the blocks must not show.
    disk d;
    std::string raw = noise(3u << 20, 7);
    for (size_t k = 10; k <= 21; k++) {
        size_t at = ((size_t)1 << k) - 1;
        raw[at] = '\r';
        raw[at + 1] = k % 2 ? '\n' : 'z';
        raw[at - 1] = '\r';           // a CR before a CR
    }
    for (char &c : raw)
        if (c == 0x1a || c == 0)
            c = 'Z';                   // no early end here, and no NUL for dgets
    raw[raw.size() - 1] = '\r';        // and a lone CR last
    put_file(d / "BIG.TXT", raw);

    std::string want = text_of(raw);
    EXPECT_TRUE(same(read_getc("BIG.TXT", "r"), want));
    for (int n : {2, 3, 61, 500, 70000}) {          // 2: one character a read
        SCOPED_TRACE(n);
        EXPECT_TRUE(same(read_gets("BIG.TXT", n), want));
    }
    EXPECT_TRUE(same(read_getc("BIG.TXT", "rb"), raw));
}

TEST(dosfile, text_write_stores_cr_lf)
{
    disk d;
    dfile *f = dopen("C:\\OUT.TXT", "w");
    ASSERT_TRUE(f);
    EXPECT_GE(dputs("a\nb\n\nlone\rcr", f), 0);
    EXPECT_EQ(dputc('\n', f), '\n');
    EXPECT_EQ(dputc(0xe9, f), 0xe9);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_EQ(get_file(d / "OUT.TXT"), "a\r\nb\r\n\r\nlone\rcr\r\n\xe9");

    // A long text, bigger than any buffer, written in one call.
    std::string lines;
    for (int i = 0; i < 200000; i++)
        lines += "line " + std::to_string(i) + "\n";
    f = dopen("OUT.TXT", "w");        // empties it
    ASSERT_TRUE(f);
    EXPECT_GE(dputs(lines.c_str(), f), 0);
    EXPECT_EQ(dclose(f), 0);
    std::string stored = get_file(d / "OUT.TXT");
    EXPECT_EQ(stored.size(), lines.size() + 200000);
    EXPECT_TRUE(same(text_of(stored), lines));
}

TEST(dosfile, bounded_line_read)
{
    disk d;
    std::string x498(498, 'x'), x499(499, 'y'), x1200(1200, 'z');
    struct {
        const char *name;
        std::string raw;
        std::vector<std::string> reads;    // each dgets(buf, 500) in turn
    } cases[] = {
        {"498 and a newline: one read", x498 + "\r\nnext\r\n", {x498 + "\n", "next\n"}},
        {"499 and a newline: two", x499 + "\r\n", {x499, "\n"}},
        {"499 without a newline at the end: one", x499, {x499}},
        {"long line in pieces", x1200 + "\r\ne", {x1200.substr(0, 499), x1200.substr(0, 499),
                                                 x1200.substr(0, 202) + "\n", "e"}},
        {"empty lines", "\r\n\n\r\n", {"\n", "\n", "\n"}},
        {"ctrl-z ends the last line", "ab\r\ncd\x1a\r\nef\r\n", {"ab\n", "cd"}},
        {"empty file", "", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        put_file(d / "L.TXT", k.raw);
        dfile *f = dopen("L.TXT", "r");
        ASSERT_TRUE(f);
        char buf[501];
        memset(buf, '#', sizeof buf);
        for (const std::string &want : k.reads) {
            ASSERT_EQ(dgets(buf, 500, f), buf);
            EXPECT_EQ(std::string(buf), want);
        }
        EXPECT_EQ(dgets(buf, 500, f), nullptr);
        EXPECT_EQ(dgets(buf, 500, f), nullptr);     // and stays at the end
        EXPECT_FALSE(derror(f));
        EXPECT_EQ(dclose(f), 0);
    }
}

TEST(dosfile, dgetln_counts_what_it_stored)
{
    disk d;
    put_file(d / "N.TXT", std::string("a\0b\r\n\r\nlast", 11));
    dfile *f = dopen("N.TXT", "r");
    ASSERT_TRUE(f);
    char buf[16];
    EXPECT_EQ(dgetln(buf, sizeof buf, f), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("a\0b\n", 4));
    EXPECT_EQ(dgetln(buf, sizeof buf, f), 1);
    EXPECT_EQ(dgetln(buf, 3, f), 2);
    EXPECT_STREQ(buf, "la");
    EXPECT_EQ(dgetln(buf, sizeof buf, f), 2);
    EXPECT_EQ(dgetln(buf, sizeof buf, f), -1);
    dclose(f);
}

TEST(dosfile, binary_is_exact_both_ways)
{
    disk d;
    std::string all;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 256; c++)
            all += (char)c;
    all += "\r\n\x1a\r";
    dfile *f = dopen("C:\\BIN.DAT", "wb");
    ASSERT_TRUE(f);
    for (unsigned char c : all)
        ASSERT_EQ(dputc(c, f), c);
    EXPECT_EQ(dlength(f), (long)all.size());    // what waits in the buffer counts
    EXPECT_EQ(dclose(f), 0);
    EXPECT_EQ(get_file(d / "BIN.DAT"), all);
    EXPECT_EQ(read_getc("bin.dat", "rb"), all);

    f = dopen("BIN.DAT", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dlength(f), (long)all.size());
    dclose(f);
}

TEST(dosfile, dlength_is_64_bits_and_regular_files_only)
{
    disk d;
    put_file(d / "HUGE", "");
    // a sparse file past 4 GiB costs nothing on the disk
    ASSERT_EQ(truncate((d / "HUGE").c_str(), (5LL << 30) + 3), 0);
    dfile *f = dopen("HUGE", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dlength(f), (5LL << 30) + 3);
    dclose(f);

    f = dopen("D:\\null", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dlength(f), -1);
    dclose(f);
}

TEST(dosfile, opening)
{
    disk d;
    put_file(d / "OLD.TXT", "old content");
    ASSERT_EQ(mkdir((d / "Dir").c_str(), 0777), 0);

    dfile *f = dopen("old.txt", "wb");          // emptied, keeps its name
    ASSERT_TRUE(f);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_TRUE(host_exists(d / "OLD.TXT"));
    EXPECT_EQ(get_file(d / "OLD.TXT"), "");
    EXPECT_FALSE(host_exists(d / "old.txt"));

    EXPECT_EQ(dopen("MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dopen("C:\\NODIR\\NEW.TXT", "w"), nullptr);
    EXPECT_EQ(dopen("C:\\DIR", "r"), nullptr);       // a directory is no file
    EXPECT_EQ(dopen("C:\\DIR", "w"), nullptr);
    EXPECT_EQ(dopen("Q:\\X.TXT", "w"), nullptr);     // no such drive
    EXPECT_EQ(dopen("OLD.TXT", "a"), nullptr);
    EXPECT_EQ(dopen("OLD.TXT", "rw"), nullptr);
}

TEST(dosfile, names_exist_are_made_and_removed)
{
    disk d;
    put_file(d / "File.Txt", "");
    EXPECT_TRUE(dexists("C:\\FILE.TXT"));
    EXPECT_TRUE(dexists("C:\\"));
    EXPECT_TRUE(dexists("C:"));
    EXPECT_FALSE(dexists("C:\\NONE"));
    EXPECT_FALSE(dexists("Q:\\"));                   // unmapped: no root
    EXPECT_TRUE(dexists("D:\\NULL"));                // anything stat sees

    EXPECT_EQ(dmkdir("C:\\A\\B"), -1);               // one level only
    EXPECT_EQ(dmkdir("C:\\A"), 0);
    EXPECT_EQ(dmkdir("c:\\a\\B"), 0);
    EXPECT_TRUE(host_exists(d / "A/B"));
    EXPECT_EQ(dmkdir("C:\\a"), -1);                  // there already
    EXPECT_EQ(dmkdir("Q:\\A"), -1);

    EXPECT_EQ(dremove("file.txt"), 0);
    EXPECT_FALSE(host_exists(d / "File.Txt"));
    EXPECT_EQ(dremove("file.txt"), -1);
    EXPECT_EQ(dremove("C:\\A"), -1);                 // files only
}

TEST(dosfile, dsame_sees_through_links_and_case)
{
    disk d;
    put_file(d / "ONE", "same bytes");
    put_file(d / "TWO", "same bytes");
    ASSERT_EQ(link((d / "ONE").c_str(), (d / "HARD").c_str()), 0);
    ASSERT_EQ(symlink((d / "ONE").c_str(), (d / "SOFT").c_str()), 0);
    ASSERT_EQ(mkdir((d / "SUB").c_str(), 0777), 0);

    EXPECT_TRUE(dsame("C:\\ONE", "C:\\HARD"));
    EXPECT_TRUE(dsame("C:\\SOFT", "C:\\ONE"));
    EXPECT_TRUE(dsame("C:\\one", "C:\\SUB\\..\\ONE"));
    EXPECT_FALSE(dsame("C:\\ONE", "C:\\TWO"));
    EXPECT_FALSE(dsame("C:\\NONE", "C:\\NONE"));
}

TEST(dosfile, dcopy_moves_exact_bytes)
{
    disk d;
    const long sizes[] = {0, 1, 4095, 65537, (256 << 10) - 1, 256 << 10, (256 << 10) + 1,
                          (3 << 20) + 7};
    for (long size : sizes) {
        SCOPED_TRACE(size);
        std::string src = noise((size_t)size, (unsigned)size);
        put_file(d / "SRC", src);

        // counted by the length, as the copier does
        dfile *in = dopen("SRC", "rb");
        dfile *out = dopen("DST", "wb");
        ASSERT_TRUE(in && out);
        long n = dlength(in);
        EXPECT_EQ(n, size);
        EXPECT_EQ(dcopy(out, in, n), size);
        EXPECT_EQ(dgetc(in), -1);
        EXPECT_EQ(dclose(out), 0);
        EXPECT_EQ(dclose(in), 0);
        EXPECT_TRUE(same(get_file(d / "DST"), src));

        // and to the end, after some bytes went through each buffer
        if (size < 3)
            continue;
        in = dopen("SRC", "rb");
        out = dopen("DST", "wb");
        ASSERT_TRUE(in && out);
        EXPECT_EQ(dputc(dgetc(in), out), (unsigned char)src[0]);
        EXPECT_EQ(dputc(dgetc(in), out), (unsigned char)src[1]);
        EXPECT_EQ(dcopy(out, in, -1), size - 2);
        EXPECT_EQ(dcopy(out, in, 5), 0);               // nothing left
        EXPECT_EQ(dputs("tail", out), 0);
        EXPECT_EQ(dclose(out), 0);
        dclose(in);
        EXPECT_TRUE(same(get_file(d / "DST"), src + "tail"));
    }
}

TEST(dosfile, dcopy_stops_at_n_or_at_the_end)
{
    disk d;
    std::string src = noise(1 << 20, 3);
    put_file(d / "SRC", src);
    dfile *in = dopen("SRC", "rb");
    dfile *out = dopen("DST", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy(out, in, 1000), 1000);
    EXPECT_EQ(dgetc(in), (unsigned char)src[1000]);     // the next byte is next
    EXPECT_EQ(dcopy(out, in, 2L << 20), (1 << 20) - 1001);
    EXPECT_FALSE(derror(in));
    EXPECT_FALSE(derror(out));
    EXPECT_EQ(dclose(out), 0);
    dclose(in);
    EXPECT_TRUE(same(get_file(d / "DST"), src.substr(0, 1000) + src.substr(1001)));
}

TEST(dosfile, dcopy_from_and_to_special_files)
{
    disk d;
    // a source the kernel copy will not take
    dfile *in = dopen("D:\\zero", "rb");
    dfile *out = dopen("ZEROS", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy(out, in, (1 << 20) + 5), (1 << 20) + 5);
    EXPECT_EQ(dclose(out), 0);
    dclose(in);
    EXPECT_TRUE(same(get_file(d / "ZEROS"), std::string((1 << 20) + 5, '\0')));

    // a full disk: the copy says so, the stream says so, the close says so
    put_file(d / "SRC", noise(300000, 1));
    in = dopen("SRC", "rb");
    out = dopen("D:\\full", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_LT(dcopy(out, in, 300000), 300000);
    EXPECT_TRUE(derror(out));
    EXPECT_FALSE(derror(in));
    EXPECT_EQ(dclose(out), -1);
    dclose(in);
}

TEST(dosfile, dclose_reports_a_failed_write)
{
    disk d;
    // The write waits in the buffer: only the close can tell.
    dfile *f = dopen("D:\\FULL", "w");
    ASSERT_TRUE(f);
    EXPECT_EQ(dputs("a short line\n", f), 0);
    EXPECT_EQ(dclose(f), -1);

    // and dsync, which flushes
    f = dopen("D:\\full", "wb");
    ASSERT_TRUE(f);
    dputc('x', f);
    EXPECT_EQ(dsync(f), -1);
    EXPECT_EQ(dputc('y', f), -1);        // a failed stream stays failed
    EXPECT_EQ(dclose(f), -1);

    f = dopen("GOOD", "w");
    ASSERT_TRUE(f);
    dputs("kept\n", f);
    EXPECT_EQ(dsync(f), 0);
    EXPECT_EQ(get_file(d / "GOOD"), "kept\r\n");
    EXPECT_EQ(dclose(f), 0);
}

TEST(dosfile, fault_hooks_fail_after_the_given_bytes)
{
    disk d;
    // A write fault, as a disk that fills up after 10 bytes: exactly those
    // reach the file, and every way of writing reports it.
    dfault_write("tovik.tmp", 10);
    dfile *f = dopen("C:\\SUB\\..\\TOVIK.TMP", "wb");
    dfile *other = dopen("OTHER", "wb");
    ASSERT_TRUE(f && other);
    dputs("0123456789abcdef", f);
    dputs("0123456789abcdef", other);
    EXPECT_EQ(dclose(other), 0);
    EXPECT_EQ(dclose(f), -1);
    EXPECT_EQ(get_file(d / "TOVIK.TMP"), "0123456789");
    EXPECT_EQ(get_file(d / "OTHER"), "0123456789abcdef");

    // the budget is spent: the next stream fails at once, also by dcopy
    put_file(d / "SRC", "source bytes");
    dfile *in = dopen("SRC", "rb");
    f = dopen("tovik.tmp", "wb");
    ASSERT_TRUE(in && f);
    EXPECT_EQ(dcopy(f, in, 12), 0);
    EXPECT_EQ(dclose(f), -1);
    dclose(in);
    dfault_write(nullptr, 0);

    // A read fault: the bytes before it are read, then the stream fails.
    std::string text = std::string(600, 'a') + "\r\nb\r\n";
    put_file(d / "IN.TXT", text);
    dfault_read("in.txt", 300);
    f = dopen("IN.TXT", "r");
    ASSERT_TRUE(f);
    char buf[500];
    EXPECT_EQ(dgets(buf, 200, f), buf);          // 199 of the 300
    EXPECT_EQ(dgets(buf, 500, f), nullptr);      // the rest of the line is not there
    EXPECT_TRUE(derror(f));
    EXPECT_EQ(dgetc(f), -1);
    dclose(f);

    dfault_read("in.txt", 100);
    in = dopen("IN.TXT", "rb");
    dfile *out = dopen("COPY", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy(out, in, (long)text.size()), 100);
    EXPECT_TRUE(derror(in));
    EXPECT_EQ(dclose(out), 0);
    dclose(in);
    EXPECT_EQ(get_file(d / "COPY"), text.substr(0, 100));
}

TEST(dosfile, dcloseall_flushes_and_closes_everything)
{
    disk d;
    dfile *a = dopen("A.TXT", "w");
    dfile *b = dopen("B.BIN", "wb");
    ASSERT_TRUE(a && b);
    dputs("one\n", a);
    dputs("two\n", b);
    dcloseall();
    EXPECT_EQ(get_file(d / "A.TXT"), "one\r\n");
    EXPECT_EQ(get_file(d / "B.BIN"), "two\n");
    dcloseall();                                  // nothing left to close
}

// A size that does not fit 32 bits must survive every count on the way:
// the length taken, the bytes asked for and the bytes reported copied. The
// source is sparse, so only the copy costs disk space, and marks at its
// start, either side of 4 GiB and at its end show that nothing was cut or
// moved.
TEST(dosfile, a_copy_past_4_gib_is_whole)
{
    disk d;
    const long long size = (4LL << 30) + 3;
    const long long marks[] = {0, (4LL << 30) - 1, 4LL << 30, size - 1};
    put_file(d / "BIG", "");
    ASSERT_EQ(truncate((d / "BIG").c_str(), size), 0);
    {
        std::fstream f(d / "BIG", std::ios::in | std::ios::out | std::ios::binary);
        for (long long at : marks) {
            f.seekp(at);
            f.put((char)('A' + (at & 7)));
        }
        ASSERT_TRUE(f.good());
    }
    dfile *in = dopen("BIG", "rb");
    dfile *out = dopen("COPY", "wb");
    ASSERT_TRUE(in && out);
    long long n = dlength(in);
    EXPECT_EQ(n, size);
    EXPECT_EQ(dcopy(out, in, n), size);
    EXPECT_EQ(dclose(out), 0);
    dclose(in);

    std::ifstream c(d / "COPY", std::ios::binary);
    c.seekg(0, std::ios::end);
    EXPECT_EQ((long long)c.tellg(), size);
    for (long long at : marks) {
        c.seekg(at);
        EXPECT_EQ(c.get(), 'A' + (at & 7)) << at;
    }
    c.seekg(1LL << 32 | 1);
    EXPECT_EQ(c.get(), 0);
}
