// DOS files on real files: the two modes, the bounded line read, the copy,
// and the failures a caller must be told of.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/dosfile.h"
#include "platform/files/dosops.h"
#include "platform/files/drives.h"
#include "platform/hooks/hooks.h"
#include "tests/support/same_bytes.h"
#include "tests/support/textmodel.h"
#include "tests/platform/disk_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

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
        {"ctrl-z first",
         std::string("\x1a"
                     "abc",
                     4),
         ""},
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
        raw[at - 1] = '\r';  // a CR before a CR
    }
    for (char &c : raw)
        if (c == 0x1a || c == 0)
            c = 'Z';             // no early end here
    raw[raw.size() - 1] = '\r';  // and a lone CR last
    put_file(d / "BIG.TXT", raw);

    std::string want = text_read(raw);
    EXPECT_TRUE(same(read_getc("BIG.TXT", "r"), want));
    EXPECT_TRUE(same(read_getc("BIG.TXT", "rb"), raw));
}

// The line read: each line whole up to the buffer, a longer one cut and
// said to be, a last line without its newline still a line, and no line
// after the last newline.
TEST(dosfile, dgetline_gives_each_line_and_cuts_a_long_one)
{
    disk d;
    struct line {
        std::string text;
        int cut;
        bool operator==(const line &o) const
        {
            return text == o.text && cut == o.cut;
        }
    };
    const struct {
        const char *name;
        std::string raw;
        std::vector<line> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"cr lf lines, an empty one among them",
         "ab\r\n\r\ncd\r\n",
         {{"ab", 0}, {"", 0}, {"cd", 0}}},
        {"a last line without its newline", "ab\ncd", {{"ab", 0}, {"cd", 0}}},
        {"a line that just fits", "1234\n12345\n", {{"1234", 0}, {"1234", 1}}},
        {"a long line cut, the next one whole", "123456789\nx", {{"1234", 1}, {"x", 0}}},
        {"the text ends at ctrl-z", std::string("ab\x1a\ncd", 6), {{"ab", 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put_file(d / "LINES.TXT", c.raw);
        dfile *f = dopen("LINES.TXT", "r");
        ASSERT_TRUE(f);
        std::vector<line> got;
        char buf[5];
        int cut = -1;
        while (dgetline(f, buf, sizeof buf, &cut))
            got.push_back({buf, cut});
        EXPECT_EQ(cut, 0) << "the end is no cut line";
        EXPECT_TRUE(got == c.lines) << got.size() << " lines";
        EXPECT_EQ(dclose(f), 0);
    }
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
    f = dopen("OUT.TXT", "w");  // empties it
    ASSERT_TRUE(f);
    EXPECT_GE(dputs(lines.c_str(), f), 0);
    EXPECT_EQ(dclose(f), 0);
    std::string stored = get_file(d / "OUT.TXT");
    EXPECT_EQ(stored.size(), lines.size() + 200000);
    EXPECT_TRUE(same(text_read(stored), lines));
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
    EXPECT_EQ(dlength(f), (int64_t)all.size());  // what waits in the buffer counts
    EXPECT_EQ(dclose(f), 0);
    EXPECT_EQ(get_file(d / "BIN.DAT"), all);
    EXPECT_EQ(read_getc("bin.dat", "rb"), all);

    f = dopen("BIN.DAT", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dlength(f), (int64_t)all.size());
    dclose(f);
}

TEST(dosfile, dlength_is_64_bits_and_regular_files_only)
{
    disk d;
    put_file(d / "HUGE", "");
    // a sparse file past 4 GiB costs nothing on the disk
    const int64_t huge = (int64_t{5} << 30) + 3;
    ASSERT_EQ(truncate((d / "HUGE").c_str(), (off_t)huge), 0);
    dfile *f = dopen("HUGE", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dlength(f), huge);
    dclose(f);

    // A device has no length, and is never opened.
    EXPECT_EQ(dopen("D:\\null", "rb"), nullptr);
}

TEST(dosfile, opening)
{
    disk d;
    put_file(d / "OLD.TXT", "old content");
    ASSERT_EQ(mkdir((d / "Dir").c_str(), 0777), 0);

    dfile *f = dopen("old.txt", "wb");  // emptied, keeps its name
    ASSERT_TRUE(f);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_TRUE(path_exists(d / "OLD.TXT"));
    EXPECT_EQ(get_file(d / "OLD.TXT"), "");
    EXPECT_FALSE(path_exists(d / "old.txt"));

    EXPECT_EQ(dopen("MISSING.TXT", "r"), nullptr);
    EXPECT_EQ(dopen("C:\\NODIR\\NEW.TXT", "w"), nullptr);
    EXPECT_EQ(dopen("C:\\DIR", "r"), nullptr);  // a directory is no file
    EXPECT_EQ(dopen("C:\\DIR", "w"), nullptr);
    EXPECT_EQ(dopen("Q:\\X.TXT", "w"), nullptr);  // no such drive
    for (const char *bad : {"a", "rw", "rx", "wxf", "wbb", "wbt", "rz"}) {
        SCOPED_TRACE(bad);
        errno = 0;
        EXPECT_EQ(dopen("OLD.TXT", bad), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST(dosfile, a_new_file_is_made_only_where_nothing_stands)
{
    // Whatever stands under the name, in any case of its letters, is left
    // as it was and the open says EEXIST; a link is never followed.
    disk d;
    struct {
        const char *what;
        const char *name;  // as the host holds it
    } cases[] = {
        {"a file", "NEW.TMP"},
        {"a file in other letters", "New.Tmp"},
#ifndef _WIN32
        // no FIFOs in a Windows directory, and no links made under Wine
        {"a link to a file outside", "NEW.TMP"},
        {"a link to nothing", "NEW.TMP"},
        {"a FIFO", "NEW.TMP"},
#endif
        {"a directory", "new.tmp"},
    };
    std::string outside = d / "outside";
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        std::string at = d / k.name, what = k.what;
        mkdir(outside.c_str(), 0755);
        put_file(outside + "/target", "target bytes");
        if (what == "a directory")
            ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
        else if (what == "a FIFO")
            ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
        else if (what == "a link to a file outside")
            ASSERT_EQ(symlink((outside + "/target").c_str(), at.c_str()), 0);
        else if (what == "a link to nothing")
            ASSERT_EQ(symlink((outside + "/none").c_str(), at.c_str()), 0);
        else
            put_file(at, "old bytes");
        errno = 0;
        EXPECT_EQ(dopen("new.tmp", "wx"), nullptr);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(get_file(outside + "/target"), "target bytes");
        EXPECT_FALSE(path_exists(outside + "/none"));
        if (what == "a file" || what == "a file in other letters") {
            EXPECT_EQ(get_file(at), "old bytes");
        }
        std::error_code ec;
        std::filesystem::remove(at, ec);  // a file, a link or an empty directory
    }
    dfile *f = dopen("new.tmp", "wx");
    ASSERT_TRUE(f);
    EXPECT_EQ(dputs("made\n", f), 0);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_EQ(get_file(d / "NEW.TMP"), "made\r\n");
}

// Every open, in every mode, takes a regular file only and never waits:
// a FIFO without a writer would hold it for ever, a device may act by
// being opened or never end (a link to /dev/zero), a socket is no file.
// Nothing of what stands there is emptied or made.
TEST(dosfile, every_open_refuses_what_is_not_a_regular_file_without_waiting)
{
    disk d;
    ASSERT_EQ(mkdir((d / "DIR").c_str(), 0755), 0);
    put_file(d / "TEXT", "a\r\n");
#ifdef _WIN32
    // Windows' devices and pipes are not in directories: the host's own
    // tests open them.
    const char *const names[] = {"DIR"};
#else
    ASSERT_EQ(mkfifo((d / "PIPE").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (d / "ZERO").c_str()), 0);
    // A socket where one can be made (a path too long for one is skipped).
    int sk = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    const std::string sp = d / "SOCK";
    bool have_sock = sk >= 0 && sp.size() < sizeof sa.sun_path;
    if (have_sock) {
        memcpy(sa.sun_path, sp.c_str(), sp.size() + 1);
        have_sock = bind(sk, (sockaddr *)&sa, sizeof sa) == 0;
    }
    const char *const names[] = {"PIPE", "ZERO", "DIR", "D:\\NULL", have_sock ? "SOCK" : "DIR"};
#endif
    for (const char *mode : {"r", "rb", "w", "wb", "wf"}) {
        SCOPED_TRACE(mode);
        for (const char *name : names) {
            SCOPED_TRACE(name);
            errno = 0;
            EXPECT_EQ(dopen(name, mode), nullptr);
#ifndef _WIN32
            EXPECT_TRUE(errno == EINVAL || errno == EISDIR) << strerror(errno);
#endif
        }
    }
#ifndef _WIN32
    if (sk >= 0)
        close(sk);
    struct stat st;
    EXPECT_EQ(lstat((d / "ZERO").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it was";
#endif
    EXPECT_EQ(read_getc("TEXT", "r"), "a\n");
    dfile *f = dopen("TEXT", "wf");
    ASSERT_TRUE(f);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_EQ(get_file(d / "TEXT"), "");
    // "f" opens only what exists; the other modes make a missing file.
    EXPECT_EQ(dopen("NEW1", "wf"), nullptr);
    EXPECT_FALSE(path_exists(d / "NEW1"));
    f = dopen("NEW2", "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(dclose(f), 0);
    EXPECT_TRUE(path_exists(d / "NEW2"));
}

TEST(dosfile, a_sync_that_the_file_system_cannot_make_is_done)
{
    // The answers a sync can have: done, not to be had (taken as done), or
    // failed; for a stream and for a directory alike.
    struct {
        int err;
        int want;
    } cases[] = {{0, 0}, {EINVAL, 0}, {ENOTSUP, 0}, {EIO, -1}, {ENOSPC, -1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.err);
        disk d;
        ASSERT_EQ(mkdir((d / "SYNCED").c_str(), 0755), 0);
        dfault_sync(k.err ? "SYNCED" : nullptr, k.err);
        dfile *f = dopen("SYNCED\\F.TXT", "w");
        ASSERT_TRUE(f);
        dputs("x\n", f);
        EXPECT_EQ(dsync(f), k.want);
        EXPECT_EQ(dclose(f), 0);
        EXPECT_EQ(dsyncdir("C:\\SYNCED\\F.TXT"), k.want);
        EXPECT_EQ(dmkfile("SYNCED\\NEW"), k.want);
        EXPECT_EQ(dmkdir("SYNCED\\SUB"), k.want);
        EXPECT_EQ(dsyncdir("OTHER"), 0);  // not hooked
        dfault_sync(nullptr, 0);
    }
}

TEST(dosfile, names_exist_are_made_and_removed)
{
    disk d;
    put_file(d / "File.Txt", "");
    EXPECT_TRUE(dexists("C:\\FILE.TXT"));
    EXPECT_TRUE(dexists("C:\\"));
    EXPECT_TRUE(dexists("C:"));
    EXPECT_FALSE(dexists("C:\\NONE"));
    EXPECT_FALSE(dexists("Q:\\"));     // unmapped: no root
    EXPECT_TRUE(dexists("D:\\NULL"));  // anything stat sees

    EXPECT_EQ(dmkdir("C:\\A\\B"), -1);  // one level only
    EXPECT_EQ(dmkdir("C:\\A"), 0);
    EXPECT_EQ(dmkdir("c:\\a\\B"), 0);
    EXPECT_TRUE(path_exists(d / "A/B"));
    EXPECT_EQ(dmkdir("C:\\a"), -1);  // there already
    EXPECT_EQ(dmkdir("Q:\\A"), -1);

    EXPECT_EQ(dremove("file.txt"), 0);
    EXPECT_FALSE(path_exists(d / "File.Txt"));
    EXPECT_EQ(dremove("file.txt"), -1);
    EXPECT_EQ(dremove("C:\\A"), -1);  // files only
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
    const int64_t sizes[] = {
        0, 1, 4095, 65537, (256 << 10) - 1, 256 << 10, (256 << 10) + 1, (3 << 20) + 7};
    for (int64_t size : sizes) {
        SCOPED_TRACE(size);
        std::string src = noise((size_t)size, (unsigned)size);
        put_file(d / "SRC", src);

        // counted by the length, as the copier does
        dfile *in = dopen("SRC", "rb");
        dfile *out = dopen("DST", "wb");
        ASSERT_TRUE(in && out);
        int64_t n = dlength(in);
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
        EXPECT_EQ(dcopy(out, in, 5), 0);  // nothing left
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
    EXPECT_EQ(dgetc(in), (unsigned char)src[1000]);  // the next byte is next
    EXPECT_EQ(dcopy(out, in, 2L << 20), (1 << 20) - 1001);
    EXPECT_FALSE(derror(in));
    EXPECT_FALSE(derror(out));
    EXPECT_EQ(dclose(out), 0);
    dclose(in);
    EXPECT_TRUE(same(get_file(d / "DST"), src.substr(0, 1000) + src.substr(1001)));
}

TEST(dosfile, dcopy_to_a_full_disk)
{
    disk d;
    // a full disk: the copy says so, the stream says so, the close says so
    put_file(d / "SRC", noise(300000, 1));
    dfile *in = dopen("SRC", "rb");
    dfault_write("DST", 100000);
    dfile *out = dopen("DST", "wb");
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
    dfault_write("FULL", 0);
    dfile *f = dopen("FULL", "w");
    ASSERT_TRUE(f);
    EXPECT_EQ(dputs("a short line\n", f), 0);
    EXPECT_EQ(dclose(f), -1);

    // and dsync, which flushes
    f = dopen("full", "wb");
    ASSERT_TRUE(f);
    dputc('x', f);
    EXPECT_EQ(dsync(f), -1);
    EXPECT_EQ(dputc('y', f), -1);  // a failed stream stays failed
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
    int got = 0;
    while (dgetc(f) >= 0)
        got++;
    EXPECT_EQ(got, 300);
    EXPECT_TRUE(derror(f));
    EXPECT_EQ(dgetc(f), -1);
    dclose(f);

    dfault_read("in.txt", 100);
    in = dopen("IN.TXT", "rb");
    dfile *out = dopen("COPY", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy(out, in, (int64_t)text.size()), 100);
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
    dcloseall();  // nothing left to close
}

// A size that does not fit 32 bits must survive every count on the way:
// the length taken, the bytes asked for and the bytes reported copied. The
// source is sparse, so only the copy costs disk space, and marks at its
// start, either side of 4 GiB and at its end show that nothing was cut or
// moved.
TEST(dosfile, a_copy_past_4_gib_is_whole)
{
    disk d;
    const int64_t size = (int64_t{4} << 30) + 3;
    const int64_t marks[] = {0, (int64_t{4} << 30) - 1, int64_t{4} << 30, size - 1};
    put_file(d / "BIG", "");
    ASSERT_EQ(truncate((d / "BIG").c_str(), (off_t)size), 0);
    {
        std::fstream f(d / "BIG", std::ios::in | std::ios::out | std::ios::binary);
        for (int64_t at : marks) {
            f.seekp(at);
            f.put((char)('A' + (at & 7)));
        }
        ASSERT_TRUE(f.good());
    }
    dfile *in = dopen("BIG", "rb");
    dfile *out = dopen("COPY", "wb");
    ASSERT_TRUE(in && out);
    int64_t n = dlength(in);
    EXPECT_EQ(n, size);
    EXPECT_EQ(dcopy(out, in, n), size);
    EXPECT_EQ(dclose(out), 0);
    dclose(in);

    std::ifstream c(d / "COPY", std::ios::binary);
    c.seekg(0, std::ios::end);
    EXPECT_EQ((int64_t)c.tellg(), size);
    for (int64_t at : marks) {
        c.seekg(at);
        EXPECT_EQ(c.get(), 'A' + (at & 7)) << at;
    }
    c.seekg(int64_t{1} << 32 | 1);
    EXPECT_EQ(c.get(), 0);
}
