// Every write of the default installation fails in turn, as on a full
// disk, and in turn is where the program is killed: the tracer's fault
// injection does it to the real installer in a real terminal. A clean
// traced run names the points: each call that moves bytes into the file,
// makes them stay on its disk or closes it (where some file systems
// report a failed write). The copies are tried both ways the layer moves
// their bytes: by the kernel's own copy and, where that is refused
// (another file system, say), by blocks of 120 KiB.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/e2e/faults.h"

namespace {

// The calls that put bytes into a file, make them stay there or close it;
// those an architecture lacks are passed over.
const char traced[] =
    "trace=write,pwrite64,writev,?pwritev,?pwritev2,?copy_file_range,?sendfile,?splice,"
    "fsync,fdatasync,close";
const char *const movers[] = {"write",    "pwrite64",        "writev", "pwritev", "pwritev2",
                              "sendfile", "copy_file_range", "splice", "fsync",   "fdatasync",
                              "close"};

struct written {
    std::string name;  // of the test
    std::string rel;   // relative to the sandbox's root
    std::string dos;   // as a message names it
    bool blocks;       // the kernel's copy refused
};

std::vector<written> every_file()
{
    std::vector<written> v = {{"loader", "C/RUVCAD/TOVIK.LSP", "C:\\RUVCAD\\TOVIK.LSP", false}};
    for (bool blocks : {false, true})
        for (const std::string &f : product_files) {
            std::string n = f;
            std::replace(n.begin(), n.end(), '.', '_');
            if (n[0] == '_')
                n = "u" + n;
            v.push_back({"copy_" + n + (blocks ? "_by_blocks" : "_by_kernel"), "C/RUVCAD/" + f,
                         "C:\\RUVCAD\\" + f, blocks});
        }
    // The first pass's own file, which becomes TOVIK.TMP by its rename,
    // and the record of whose new content TOVIK.TMP is.
    v.push_back({"work_file", "disk/TOVIKNEW.TMP", "A:\\TOVIKNEW.TMP", false});
    v.push_back({"work_record", "disk/TOVIKTMP.REC", "A:\\TOVIKTMP.REC", false});
    // The markers beside the files rewritten, which say where the work
    // files are while they are.
    v.push_back({"marker_autoexec", "C/TOVIKTMP.WHR", "C:\\TOVIKTMP.WHR", false});
    v.push_back({"marker_acad_lsp", "C/ACADR13/COMMON/SUPPORT/TOVIKTMP.WHR",
                 "C:\\ACADR13\\COMMON\\SUPPORT\\TOVIKTMP.WHR", false});
    // What the checks before the first write make and take away again, to
    // see that the disk takes a new file.
    v.push_back({"work_probe", "disk/TOVIKPRB.TMP", "A:\\TOVIKPRB.TMP", false});
    // The user's files, rewritten from the work file by the kernel's copy
    // and, where it is refused (the disk on another file system), by
    // blocks.
    for (bool blocks : {false, true}) {
        const char *how = blocks ? "_by_blocks" : "_by_kernel";
        v.push_back({std::string("autoexec") + how, fault_autoexec, "C:\\AUTOEXEC.BAT", blocks});
        v.push_back({std::string("acad_lsp") + how, fault_acadlsp,
                     "C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP", blocks});
    }
    return v;
}

struct point {
    std::string call;
    int n;  // its n-th call on the file
};

struct fault {
    const char *name;
    const char *inject;
    bool kill;
};

const fault faults[] = {
    {"a full disk", "error=ENOSPC", false},
    {"a kill", "signal=SIGKILL", true},
};

// The call a trace line shows ("1234 write(5, ..."), or "".
std::string call_of(const std::string &line)
{
    size_t i = line.find_first_not_of("0123456789 ");
    size_t e = line.find('(', i);
    if (i == std::string::npos || e == std::string::npos)
        return "";
    return line.substr(i, e - i);
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> v;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l))
        v.push_back(l);
    return v;
}

// The points of a clean run, in the order of their calls' first use. With
// the kernel's copy refused, its refusals are not points.
std::vector<point> points_of(const std::string &log, bool blocks)
{
    std::vector<std::string> order;
    std::vector<int> count;
    for (const std::string &l : lines_of(log)) {
        std::string c = call_of(l);
        if (std::find(std::begin(movers), std::end(movers), c) == std::end(movers) ||
            (blocks && c == "copy_file_range"))
            continue;
        auto it = std::find(order.begin(), order.end(), c);
        if (it == order.end()) {
            order.push_back(c);
            count.push_back(1);
        } else {
            count[(size_t)(it - order.begin())]++;
        }
    }
    std::vector<point> v;
    for (size_t i = 0; i < order.size(); i++)
        for (int n = 1; n <= count[i]; n++)
            v.push_back({order[i], n});
    return v;
}

// The fault really met its call: the call failed as injected, or the
// program died at it.
bool injected(const std::string &log, const point &pt, const fault &ft)
{
    if (ft.kill)
        return log.find("+++ killed by SIGKILL +++") != std::string::npos;
    for (const std::string &l : lines_of(log))
        if (call_of(l) == pt.call && l.find("ENOSPC") != std::string::npos &&
            l.find("(INJECTED)") != std::string::npos)
            return true;
    return false;
}

// The installer under the tracer, watching one file.
void trace_run(fault_sandbox *b, const written &w, const std::string &inject)
{
    std::vector<std::string> a = {"-f", "-o", b->s.dir / "trace", "-e", traced, "-P", b->at(w.rel)};
    if (w.blocks)
        a.insert(a.end(), {"-e", "inject=copy_file_range:error=EXDEV"});
    if (!inject.empty())
        a.insert(a.end(), {"-e", inject});
    a.push_back(b->r.prog);
    b->r.prog = "strace";
    b->r.args = a;
}

bool strace_works(std::string *why)
{
#ifndef __linux__
    *why = "fault injection by strace needs Linux";
    return false;
#else
    return fault_can({"strace", "-f", "-o", "/dev/null", "-e", "inject=getpid:error=EPERM", "true"},
                     why);
#endif
}

void PrintTo(const written &w, std::ostream *os)
{
    *os << w.rel << (w.blocks ? ", by blocks" : "");
}

class e2e_faults_io : public ::testing::TestWithParam<written> {};

}  // namespace

TEST_P(e2e_faults_io, every_write_fails_and_is_killed_in_turn)
{
    const written &w = GetParam();
    std::string why;
    if (!strace_works(&why))
        GTEST_SKIP() << "strace cannot trace here: " << why;
    const fault_files &f = fault_demo();

    // The clean traced run: the points, and the loader file as it is made.
    std::vector<point> pts;
    std::string loader;
    {
        fault_sandbox b;
        fault_sandbox_init(&b, f);
        trace_run(&b, w, "");
        ASSERT_TRUE(fault_start(&b));
        pane p;
        ASSERT_EQ(fault_wait_end(&b, &p), END_COMPLETE) << pane_dump(p);
        ASSERT_EQ(fault_finish(&b), 0);
        loader = get_file(b.at("C/RUVCAD/TOVIK.LSP"));
        ASSERT_GT(loader.size(), 1000u);
        expect_nothing_lost(b, f, loader, p, false);
        pts = points_of(get_file(b.s.dir / "trace"), w.blocks);
    }
    ASSERT_FALSE(pts.empty()) << "the clean run never wrote " << w.rel;
    // The middle of a copy and of a rewrite are among the points.
    long writes =
        std::count_if(pts.begin(), pts.end(), [](const point &pt) { return pt.call == "write"; });
    if (w.blocks && w.rel == "C/RUVCAD/RUV_LOGO.SLD") {
        EXPECT_GE(writes, 4);
    }
    if (w.rel == fault_acadlsp && w.blocks) {
        EXPECT_GE(writes, 2);
    }
    if (w.rel == fault_acadlsp && !w.blocks) {
        EXPECT_TRUE(std::any_of(pts.begin(), pts.end(),
                                [](const point &pt) { return pt.call == "copy_file_range"; }));
    }

    int runs = 1;
    for (const point &pt : pts)
        for (const fault &ft : faults) {
            SCOPED_TRACE(std::string(ft.name) + " at " + pt.call + " " + std::to_string(pt.n) +
                         " of " + w.rel);
            fault_sandbox b;
            fault_sandbox_init(&b, f);
            trace_run(&b, w,
                      "inject=" + pt.call + ":" + ft.inject + ":when=" + std::to_string(pt.n));
            ASSERT_TRUE(fault_start(&b));
            pane p;
            fault_end end = fault_wait_end(&b, &p);
            runs++;
            ASSERT_NE(end, END_NONE) << "the run neither ended nor waited at its end:\n"
                                     << pane_dump(p);
            EXPECT_NE(end, END_RETRY) << pane_dump(p);
            const bool killed = end == END_GONE;
            if (ft.kill) {
                EXPECT_TRUE(killed) << pane_dump(p);
                EXPECT_EQ(wait_status(&b.s), 128 + 9);
            } else {
                EXPECT_FALSE(killed) << pane_dump(p);
                EXPECT_EQ(fault_finish(&b), 0);
                // A failed call the layer can do without (the kernel's
                // copy, the close of a file only read) ends in a whole
                // installation; any other ends with its message.
                if (end == END_FATAL) {
                    const std::string msg = "Error - cannot write " + w.dos + ", TOVSET cancelled.";
                    EXPECT_GT(win_find(p, msg), 0) << pane_dump(p);
                }
            }
            EXPECT_TRUE(injected(get_file(b.s.dir / "trace"), pt, ft))
                << "the fault never met its call";
            expect_nothing_lost(b, f, loader, p, killed);
        }
    printf("faults: %s: %zu points, %d runs\n", w.rel.c_str(), pts.size(), runs);
    RecordProperty("points", (int)pts.size());
    RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(each_file, e2e_faults_io, ::testing::ValuesIn(every_file()),
                         [](const ::testing::TestParamInfo<written> &i) { return i.param.name; });

// The files the tests above watch are all the files a run writes.
TEST(e2e_faults_io, a_run_writes_these_files_and_no_other)
{
    std::string why;
    if (!strace_works(&why))
        GTEST_SKIP() << "strace cannot trace here: " << why;
    fault_sandbox b;
    fault_sandbox_init(&b, fault_demo());
    const std::string log = b.s.dir / "opens";
    b.r.args = {"-f", "-o", log, "-e", "trace=?open,openat,?creat", b.r.prog};
    b.r.prog = "strace";
    ASSERT_TRUE(fault_start(&b));
    pane p;
    ASSERT_EQ(fault_wait_end(&b, &p), END_COMPLETE) << pane_dump(p);
    ASSERT_EQ(fault_finish(&b), 0);

    std::set<std::string> got, want;
    for (const std::string &l : lines_of(get_file(log))) {
        size_t q = l.find('"'), e = l.find('"', q + 1);
        if (q == std::string::npos || e == std::string::npos ||
            l.find(" = -1 ") != std::string::npos)
            continue;
        if (l.find("O_WRONLY") != std::string::npos || l.find("O_RDWR") != std::string::npos ||
            call_of(l) == "creat")
            got.insert(l.substr(q + 1, e - q - 1));
    }
    for (const written &w : every_file())
        want.insert(b.at(w.rel));
    EXPECT_EQ(got, want);
}
