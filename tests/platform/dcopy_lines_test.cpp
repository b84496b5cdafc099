// The line copy between text streams, against a model that reads the text a
// character at a time: lines of every length, across the read blocks, with
// the line to drop anywhere; and the failures it must report.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/files/dosfile.h"
#include "platform/files/drives.h"
#include "platform/hooks/hooks.h"
#include "tests/support/same_bytes.h"
#include "tests/support/textmodel.h"
#include "tests/platform/disk_fixture.h"
#include "tests/support/tmpdir.h"

namespace {

std::string tmp_path(const std::string &name)
{
    return disk_here + "/" + name;
}

// Its lines as read, those equal to drop left out, each stored with CR LF.
std::string model(const std::string &raw, const char *drop, size_t dn)
{
    std::vector<std::string> kept;
    for (const std::string &line : text_lines(raw))
        if (!drop || line != std::string(drop, dn))
            kept.push_back(line);
    return text_stored(kept);
}

// What the look is shown of a line, as one string: its number, its text
// (as far as shown), whether that is all of it, its end and whether it
// was dropped.
std::string seen_line(int64_t no, const std::string &text, int whole, int end, int dropped)
{
    return std::to_string(no) + (whole ? " whole " : " head ") + std::to_string(end) +
           (dropped ? " dropped " : " kept ") + text;
}

std::vector<std::string> looked;

void look(const dline *l)
{
    looked.push_back(
        seen_line(l->no, std::string(l->text, (size_t)l->n), l->whole, l->end, l->dropped));
}

// The lines as read a character at a time, as the look must be shown them;
// with `first`, only those a scan for lines starting with one of its bytes
// must show.
std::vector<std::string> model_looks(const std::string &raw, const char *drop, size_t dn,
                                     const char *first = nullptr)
{
    std::string text = raw.substr(0, raw.find('\x1a'));
    std::vector<std::string> v;
    int64_t no = 0;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl;
        int kind = nl == std::string::npos ? DL_END_NONE : DL_END_LF;
        if (kind == DL_END_LF && end > at && text[end - 1] == '\r')
            kind = DL_END_CRLF;
        std::string line = text.substr(at, end - at - (kind == DL_END_CRLF));
        int dropped = drop && line == std::string(drop, dn);
        ++no;
        if (first && !dropped && kind == DL_END_CRLF &&
            (line.empty() || !strchr(first, line[0]) || !line[0])) {
            at = end + 1;
            continue;
        }
        v.push_back(seen_line(no, line.substr(0, DL_HEAD), line.size() <= DL_HEAD, kind, dropped));
        at = end + 1;
    }
    return v;
}

// Every line of a among those of b, in the same order.
bool in_order(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    size_t k = 0;
    for (const std::string &x : b)
        if (k < a.size() && a[k] == x)
            k++;
    return k == a.size();
}

// dcopy_lines from IN.TXT to OUT.TXT; the status and what OUT.TXT holds.
// The look is shown each line as the model reads it, and the same pass
// without its writes shows it the same.
int run(const std::string &raw, const char *drop, size_t dn, std::string *out)
{
    put_file(tmp_path("IN.TXT"), raw);
    dfile *in = dopen("IN.TXT", "r");
    dfile *o = dopen("OUT.TXT", "w");
    EXPECT_TRUE(in && o);
    if (!in || !o)
        return -2;
    looked.clear();
    int r = dcopy_lines(o, in, drop, (long)dn, look);
    EXPECT_EQ(dclose(o), 0);
    dclose(in);
    *out = get_file(tmp_path("OUT.TXT"));
    const std::vector<std::string> want = model_looks(raw, drop, dn);
    EXPECT_TRUE(looked == want) << "the lines shown differ: " << looked.size() << " shown, "
                                << want.size() << " in the model";

    in = dopen("IN.TXT", "r");
    looked.clear();
    EXPECT_EQ(dcopy_lines(nullptr, in, drop, (long)dn, look), r);
    EXPECT_EQ(dtext_cut(in), raw.find('\x1a') != std::string::npos);
    dclose(in);
    EXPECT_TRUE(looked == want) << "the pass without its writes shows other lines";

    // The scan for some lines shows at least those and counts them all;
    // whatever else it shows, it shows as they are.
    in = dopen("IN.TXT", "r");
    looked.clear();
    EXPECT_EQ(dscan_lines(in, drop, (long)dn, "A@", look), r < 0 ? -1 : (int64_t)want.size());
    dclose(in);
    EXPECT_TRUE(in_order(model_looks(raw, drop, dn, "A@"), looked) && in_order(looked, want))
        << "the scan for some lines shows " << looked.size() << " lines";
    return r;
}

}  // namespace

TEST(dcopy_lines, small_texts_line_by_line)
{
    disk d;
    const std::string s = "SET X=1";
    struct {
        const char *what;
        std::string raw;
        const char *drop;
    } cases[] = {
        {"dropped first, middle and last", s + "\r\nA\r\n" + s + "\r\nB\r\n" + s, "SET X=1"},
        {"differs in case or a space", "set x=1\r\n" + s + " \r\n SET X=1\r\n", "SET X=1"},
        {"a longer line that starts like it", s + "2\r\n" + s + "\n", "SET X=1"},
        {"line feeds alone get CR", "A\nB\n\nC", "SET X=1"},
        {"lone CR, CR CR LF, CR last", "A\rB\r\nC\r\r\nD\r", "SET X=1"},
        {"a line of only CR", "\r\r\nX\r\n", "\r"},
        {"empty lines dropped", "\r\n\r\nA\r\n\n\r\n", ""},
        {"empty lines kept", "\r\n\r\nA\r\n\n", "SET X=1"},
        {"Ctrl-Z ends the text", "A\r\n" + s + "\x1a" + "B\r\n", "SET X=1"},
        {"Ctrl-Z right after a CR", "A\r\x1a\n", "SET X=1"},
        {"NUL bytes are characters", std::string("A\0B\r\nSET\0X\r\n", 12), "SET X=1"},
        {"nothing dropped", s + "\r\n" + s, nullptr},
        {"empty file", "", "SET X=1"},
        {"only the line", s, "SET X=1"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.what);
        size_t dn = k.drop ? strlen(k.drop) : 0;
        std::string out;
        EXPECT_EQ(run(k.raw, k.drop, dn, &out), 0);
        EXPECT_EQ(out, model(k.raw, k.drop, dn));
    }
}

TEST(dcopy_lines, long_lines_and_block_edges)
{
    disk d;
    const std::string s = "(load \"X\")";
    // Lines around any buffer size a stream might have, ended so that the
    // CR, the LF or the pair falls on the edge of a block, the line to drop
    // right after one, or a file that ends there.
    for (size_t big : {4096u, 65536u, 122880u, 131072u, 262144u}) {
        for (long k = -3; k <= 2; k++) {
            SCOPED_TRACE(big + k);
            std::string x((size_t)((long)big + k), 'x');
            for (const std::string &raw :
                 {x + s + "\r\n" + x + "\r\n" + s + "\r\n" + s + "\r" + x + "\n" + x + "\r" + s, x,
                  x + "\r", x + "\r\n", x + s}) {
                std::string out;
                EXPECT_EQ(run(raw, s.c_str(), s.size(), &out), 0);
                EXPECT_TRUE(same(out, model(raw, s.c_str(), s.size())));
            }
        }
    }

    // Many lines of every length and end, the line to drop among them.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::minstd_rand rng(seed);
        std::string raw = random_text(3u << 20, s, &rng);
        std::string out;
        EXPECT_EQ(run(raw, s.c_str(), s.size(), &out), 0);
        EXPECT_TRUE(same(out, model(raw, s.c_str(), s.size())));
    }
}

TEST(dcopy_lines, failures_are_reported_by_the_stream_that_failed)
{
    disk d;
    std::string raw;
    for (int i = 0; i < 20000; i++)
        raw += "line " + std::to_string(i) + "\r\n";
    put_file(tmp_path("IN.TXT"), raw);

    // a read that fails on the way
    dfault_read("in.txt", 100000);
    dfile *in = dopen("IN.TXT", "r");
    dfile *out = dopen("OUT.TXT", "w");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy_lines(out, in, "x", 1), -1);
    EXPECT_TRUE(derror(in));
    EXPECT_FALSE(derror(out));
    dclose(out);
    dclose(in);
    dfault_read(nullptr, 0);

    // a full disk
    in = dopen("IN.TXT", "r");
    dfault_write("FULL.TXT", 0);
    out = dopen("FULL.TXT", "w");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy_lines(out, in, "x", 1), -1);
    EXPECT_FALSE(derror(in));
    EXPECT_TRUE(derror(out));
    EXPECT_EQ(dclose(out), -1);
    dclose(in);
    dfault_write(nullptr, 0);

    // binary streams have no lines
    in = dopen("IN.TXT", "rb");
    out = dopen("OUT.TXT", "w");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(dcopy_lines(out, in, nullptr, 0), -1);
    dclose(out);
    dclose(in);
}

TEST(dwriteback, a_stream_synced_early_writes_the_same_bytes)
{
    disk d;
    std::string text;
    while (text.size() < (20u << 20))
        text += "a line of text that goes to the disk early\n";
    dfile *f = dopen("EARLY.TXT", "w");
    ASSERT_TRUE(f);
    EXPECT_EQ(dwriteback(f), 0);
    EXPECT_EQ(dputs(text.c_str(), f), 0);
    EXPECT_EQ(dsync(f), 0);
    EXPECT_EQ(dclose(f), 0);
    std::string want;
    for (char c : text)
        want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(same(get_file(tmp_path("EARLY.TXT")), want));

    f = dopen("EARLY.TXT", "r");
    ASSERT_TRUE(f);
    EXPECT_EQ(dwriteback(f), -1);  // nothing is written to a file read
    dclose(f);
}
