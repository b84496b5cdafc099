// Every call of the host's file contract failed in turn, on every road of
// the installer, on the files in memory with the headless screen. A clean
// run of the road lists its calls; each call site (a call on one file; of
// a site called many times, as a copy's reads and writes are, the first,
// a middle and the last call) then fails once, and from then on, with EIO
// and the errors the program tells apart there. Each run must end, with
// no loop of calls between two key reads; leave each text file old or
// new, or its new content whole in a TOVIK.TMP that the run names; leave
// no short copy, no record without its work file and no file of its own
// beside another unless it names it; hold no handle once its end has let
// its files and locks go; never say "Completed." over a step that did not
// complete; take a break at the next point that may stop; and leave a
// disk on which the next run, without faults, completes or says why not.
// Some roads have C: in a FAT image: there every read, write and sync of
// the image is a site of its own, the files inside it are judged as those
// of a directory drive, and the volume must pass the whole check, with
// what a stop may leave (lost clusters, FAT copies that differ only
// there) allowed, and be taken by the next run.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fat/fat.h"
#include "platform/files/dosfile.h"
#include "platform/files/dosvol.h"
#include "platform/files/drives.h"
#include "platform/hostfs.h"
#include "platform/headless/headless.h"
#include "platform/hooks/hooks.h"
#include "platform/memfs/memfs.h"
#include "frame/frame.h"
#include "frame/runlog.h"
#include "tovset/drivemap.h"
#include "tovset/options.h"
#include "tovset/tovset_main.h"
#include "tovset/unattended.h"
#include "tests/support/fresh.h"
#include "tests/support/install_world.h"
#include "tests/support/tmpdir.h"

namespace {

typedef std::map<std::string, std::string> files;

// Files of the world, as mem_files names them.
const char bat[] = "/c/autoexec.bat";
const char lsp[] = "/c/acadr13/common/support/acad.lsp";
const char conf[] = "/d/dosbox.conf";
const char work[] = "/disk/tovik.tmp";
const char record[] = "/disk/toviktmp.rec";
// C: as a disk image, on the roads into one.
const char image[] = "/img/c.img";

// ---- the runs ----

const int LOOPED = -2000;  // the status of a run stopped in a loop
const int K = 2;           // answers to retry questions before the input ends

long calls_since_key, call_limit;
int reads_seen;
std::string loop_call;
std::vector<std::string> trace;  // "call\tpath" of each call, when traced
bool tracing;
long max_between;  // the most calls a clean run made between two key reads
// A break sent at the call of this index of the run (0: none).
long break_call, call_index;
int break_look;

void on_call(const char *call, const char *path)
{
    call_index++;
    if (hl_reads() != reads_seen) {
        reads_seen = hl_reads();
        calls_since_key = 0;
    }
    calls_since_key++;
    if (calls_since_key > max_between && tracing)
        max_between = calls_since_key;
    if (tracing)
        trace.push_back(std::string(call) + "\t" + path);
    if (break_call && call_index == break_call) {
        break_look = hl_looks() + 1;
        hl_break_at(break_look, 130);
    }
    if (call_limit && calls_since_key > call_limit) {
        loop_call = std::string(call) + " " + path;
        call_limit = 0;
        throw hl_end{LOOPED};
    }
}

struct outcome {
    int status;
    std::string said;  // the screen, and all that went to the output
};

std::string screen_text()
{
    std::string s;
    for (int r = 1; r <= 25; r++) {
        std::string row = hl_text(r);
        row.erase(row.find_last_not_of(' ') + 1);
        s += row + "\n";
    }
    return s;
}

options opt;
int ustatus;

// The installation disk, current, and D:.
void disk_world()
{
    hook_calls(nullptr);
    mem_reset();
    for (const std::string &f : product_files)
        mem_put((std::string("/disk/") + f).c_str(), product_bytes(f));
    mem_mkdirs("/D");
    mem_cwd("/disk");
}

// The world every road starts from: the disk, C: with both text files,
// D:.
void world()
{
    disk_world();
    mem_put("/C/AUTOEXEC.BAT", old_autoexec);
    mem_put("/C/ACADR13/COMMON/SUPPORT/ACAD.LSP", old_acadlsp);
}

// C: as dosfstools and mtools make it: a FAT16 volume with both text files
// in their places and a file of the user's with a long name. Made once;
// "" when the tools are missing.
const std::string &c_image(bool text_files = true)
{
    static std::string bytes[2];
    if (!bytes[text_files].empty())
        return bytes[text_files];
    tmpdir t;
    const std::string img = "'" + (t / "c.img") + "'", cp = " && mcopy -i " + img + " '";
    put_file(t / "bat", old_autoexec);
    put_file(t / "lsp", old_acadlsp);
    put_file(t / "note", "the user's own\r\n");
    const std::string cmd = "export MTOOLS_SKIP_CHECK=1; mkfs.fat -C -F 16 -s 1 " + img +
                            " 2200 && mmd -i " + img +
                            " ::/ACADR13 ::/ACADR13/COMMON ::/ACADR13/COMMON/SUPPORT" + cp +
                            (t / "note") + "' '::/A long name.txt'" +
                            (text_files ? cp + (t / "bat") + "' ::/AUTOEXEC.BAT" + cp +
                                              (t / "lsp") + "' ::/ACADR13/COMMON/SUPPORT/ACAD.LSP"
                                        : "");
    if (system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0)
        bytes[text_files] = get_file(t / "c.img");
    return bytes[text_files];
}

// The same world with C: that image.
void image_world()
{
    disk_world();
    mem_put(image, c_image());
}

void image_without_text_files()
{
    disk_world();
    mem_put(image, c_image(false));
}

void map_plain()
{
    drv_clear();
    drv_map('C', "/C");
    drv_map('D', "/D");
    drv_start("/disk");
}

// One run: interactive with these keys, or unattended from these answers.
struct road {
    const char *name;
    void (*set_up)();  // the world before the road, the drives mapped
    bool interactive;
    const char *keys;     // the interactive run's keys
    const char *answers;  // the unattended run's answers
    int uninstall, dry_run;
    const char *save, *log;  // --save-answers, --log
    bool dosbox;             // the drives from a DOSBox configuration
    bool image;              // C: the disk image
};

int map_for(const road &r)
{
    drivemap_reset();
    if (r.image) {
        drive_args d = {};
        d.dir['C' - 'A'] = image;
        d.dir['D' - 'A'] = "/D";
        int st = map_drives(&d);
        drv_start("/disk");
        return st;
    }
    if (!r.dosbox) {
        map_plain();
        return 0;
    }
    drive_args d = {};
    d.dosbox = "/D/dosbox.conf";
    d.dir['D' - 'A'] = "/D";
    int st = map_drives(&d);
    drv_start("/disk");
    return st;
}

outcome run(const road &r)
{
    fresh_run();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The drives as the command line maps them, before the run: a
    // configuration that cannot be read ends it there.
    if (map_for(r) != 0) {
        outcome o;
        o.status = 2;
        o.said = testing::internal::GetCapturedStdout();
        o.said += testing::internal::GetCapturedStderr();
        return o;
    }
    opt = {};
    opt.uninstall = r.uninstall;
    opt.dry_run = r.dry_run;
    opt.save_answers = r.save;
    if (r.log)
        log_open(r.log);
    hook_calls(on_call);
    reads_seen = hl_reads();
    calls_since_key = 0;
    // An image is taken as the process starts, before the terminal.
    int st = r.image ? open_images(r.uninstall) : 0;
    if (st == 0 && r.interactive) {
        hl_keys(r.keys);
        for (int i = 0; i < K; i++)
            hl_keys("\r");
        tovset_options(&opt);
        st = hl_run(tovset_main);
        tovset_options(nullptr);
    } else if (st == 0) {
        mem_put("/D/run.ans", r.answers);
        opt.answers = "/D/run.ans";
        st = hl_run([] { ustatus = run_unattended(&opt); });
        if (st == HL_RETURNED)
            st = ustatus;
    }
    // The end of the process lets the images go.
    dvol_closeall();
    hook_calls(nullptr);
    outcome o;
    o.status = st;
    o.said = testing::internal::GetCapturedStdout();
    o.said += testing::internal::GetCapturedStderr();
    o.said += screen_text() + hl_epilogue();
    log_drop();
    return o;
}

// ---- the roads ----

void installed()
{
    world();
    map_plain();
    fresh_run();
    hl_keys("\r\r\r\r\r\r\r\r\r");
    hl_run(tovset_main);
    fresh_test();
}

void installed_in_image()
{
    image_world();
    road r = {};
    r.image = true;
    map_for(r);
    fresh_run();
    if (open_images(0) == 0) {
        hl_keys("\r\r\r\r\r\r\r\r\r");
        hl_run(tovset_main);
    }
    dvol_closeall();
    fresh_test();
}

void with_conf()
{
    world();
    mem_put("/D/dosbox.conf", "[autoexec]\nmount c /C\nc:\n");
}

void no_text_files()
{
    disk_world();
    mem_mkdirs("/C/ACADR13/COMMON/SUPPORT");
}

void plain_world()
{
    world();
}

const char defaults[] = "\r\r\r\r\r\r\r\r\r";

const road roads[] = {
    {"interactive installation", plain_world, true, defaults, nullptr, 0, 0, nullptr, nullptr,
     false, false},
    {"answers with create = yes", no_text_files, false, nullptr, "create = yes\n", 0, 0, nullptr,
     nullptr, false, false},
    {"interactive removal", installed, true, "\r\r\r\r\r\r\r\r y\r", nullptr, 1, 0, nullptr,
     nullptr, false, false},
    {"unattended removal", installed, false, nullptr, "", 1, 0, nullptr, nullptr, false, false},
    {"dry run", plain_world, false, nullptr, "", 0, 1, nullptr, nullptr, false, false},
    {"the DOSBox edit", with_conf, false, nullptr, "dosbox_autoexec = yes\n", 0, 0, nullptr,
     nullptr, true, false},
    {"--save-answers", plain_world, true, defaults, nullptr, 0, 0, "/D/site.ans", nullptr, false,
     false},
    {"--log", plain_world, true, defaults, nullptr, 0, 0, nullptr, "/D/run.log", false, false},
    {"interactive installation into an image", image_world, true, defaults, nullptr, 0, 0, nullptr,
     nullptr, false, true},
    {"answers with create = yes into an image", image_without_text_files, false, nullptr,
     "create = yes\n", 0, 0, nullptr, nullptr, false, true},
    {"unattended removal from an image", installed_in_image, false, nullptr, "", 1, 0, nullptr,
     nullptr, false, true},
};

// ---- the checks ----

std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

std::string base_name(const std::string &p)
{
    return upper(p.substr(p.rfind('/') + 1));
}

// The files of directory `dir` inside the volume and below it, keyed as
// mem_files keys those of a directory drive ("/c/acadr13/..."); what
// cannot be read into *bad.
void walk(fatvol *v, const std::string &dir, files *out, std::string *bad)
{
    int64_t pos = 0;
    char name[16];
    int kind, r;
    while (bad->empty() && (r = fat_next(v, dir.c_str(), &pos, name, sizeof name, &kind)) == 1) {
        const std::string p = dir + "\\" + name;
        if (kind == HOST_DIR) {
            walk(v, p, out, bad);
            continue;
        }
        fatfile *f = fat_open_read(v, p.c_str());
        std::string bytes;
        char buf[4096];
        int64_t n = -1;
        while (f && (n = fat_read(f, buf, sizeof buf)) > 0)
            bytes.append(buf, (size_t)n);
        if (f)
            fat_close(f);
        if (n < 0) {
            *bad = "the image's " + p + " cannot be read: " + fat_why(v);
            return;
        }
        std::string key = "/c";
        for (char c : p)
            key += c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c);
        (*out)[key] = bytes;
    }
    if (r < 0 && bad->empty())
        *bad = "the image's directory " + dir + " cannot be read: " + fat_why(v);
}

// The files as the run sees them: every file of the twin, and in the
// image's place the files inside it, as on a directory drive. What is
// wrong with the image into *bad: it fails the whole check (with the rules
// relaxed for what a run stopped part way may leave, lost clusters and
// the like, unless `strict`), or a file in it cannot be read.
files view(std::string *bad, bool strict = false)
{
    files all = mem_files();
    bad->clear();
    if (!all.count(image))
        return all;
    all.erase(image);
    int h = host_open_image(image, 0);
    fatvol *v = nullptr;
    char why[200] = "";
    int r = h < 0 ? -1
                  : fat_mount(h, FAT_PART_FIRST, strict ? FAT_READ : FAT_READ | FAT_AFTER_CUT, &v,
                              why, sizeof why);
    if (r != 0)
        *bad = std::string("the image does not mount: ") + why;
    else if (fat_check(v, !strict) != 0)
        *bad = std::string("the image fails the check: ") + fat_why(v);
    else
        walk(v, "", &all, bad);
    if (v)
        fat_unmount(v);
    if (h >= 0)
        host_close(h);
    return all;
}

// The run names the file p in a message of its own: not in a progress row
// or a line of the removal's list.
bool names(const std::string &said, const std::string &p)
{
    const std::string n = base_name(p);
    for (size_t at = 0; (at = said.find(n, at)) != std::string::npos; at += n.size()) {
        size_t b = said.rfind('\n', at), e = said.find('\n', at);
        b = b == std::string::npos ? 0 : b + 1;
        const std::string line = said.substr(b, e == std::string::npos ? e : e - b);
        if (line.find("...") == std::string::npos && line.find("Remove ") == std::string::npos)
            return true;
    }
    return false;
}

// The file a progress row is about, in mem_files' form: "" for none.
std::string row_file(const std::string &row, bool *removes)
{
    std::string r = row;
    *removes = false;
    const char *verbs[] = {"Modifying ", "Building ", "Removing ", "Copying "};
    for (const char *v : verbs) {
        size_t at = r.find(v);
        if (at == std::string::npos)
            continue;
        std::string f = r.substr(at + strlen(v));
        f = f.substr(0, f.find("..."));
        if (strcmp(v, "Copying ") == 0) {
            size_t to = f.find(" to ");
            if (to == std::string::npos)
                return "";
            f = f.substr(to + 4);
        }
        *removes = strcmp(v, "Removing ") == 0;
        if (f.rfind("directory ", 0) == 0)
            return "";
        std::string out;
        if (f.size() > 2 && f[1] == ':') {
            out = f[0] == 'A' ? "/disk" : std::string("/") + (char)(f[0] - 'A' + 'a');
            f = f.substr(2);
        }
        for (char c : f)
            out += c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c);
        return out;
    }
    return "";
}

// The run says that something went otherwise than asked.
bool said_error(const std::string &said)
{
    for (const char *w : {"Error", "tovset: ", "cancelled", "No installation of TOVIK", "Kept "})
        if (said.find(w) != std::string::npos)
            return true;
    return false;
}

// What is wrong with the files a run left and what it said; "" nothing.
std::string check(const road &r, const files &before, const files &after_clean, const outcome &o,
                  bool fault_struck)
{
    (void)r;
    std::string broken;
    const files now = view(&broken);
    if (!broken.empty())
        return broken;
    const std::string absent = std::string("\x01") + "absent";
    auto value = [&](const files &f, const std::string &p) {
        auto it = f.find(p);
        return it == f.end() ? absent : it->second;
    };
    if (o.status == LOOPED)
        return "a loop of calls with no key read: " + loop_call;
    std::string bad;
    bool work_whole = false;
    std::set<std::string> covered;  // cut, with their new content whole in TOVIK.TMP
    for (const char *t : {bat, lsp, conf}) {
        const std::string v = value(now, t), old = value(before, t), neu = value(after_clean, t);
        // A text file the run was told to make is made empty first.
        if (v == old || v == neu || (old == absent && v.empty()))
            continue;
        if (value(now, work) == neu && names(o.said, work)) {
            work_whole = true;
            covered.insert(t);
            continue;
        }
        return std::string(t) + " is neither old nor new (" + std::to_string(v.size()) +
               " bytes, not " + std::to_string(old.size()) + " or " + std::to_string(neu.size()) +
               ")";
    }
    // What the clean run left alone (the user's own files, the disk's) is
    // there as it was.
    for (const auto &f : before)
        if (value(after_clean, f.first) == f.second && value(now, f.first) != f.second &&
            f.first != "/d/run.log" && !names(o.said, f.first))
            return f.first + " changed or gone, and never named";
    for (const auto &f : now) {
        const std::string &p = f.first;
        if (p == work) {
            if (!work_whole && !names(o.said, p))
                return "TOVIK.TMP left, its file whole and the run silent about it";
            continue;
        }
        if (p == record) {
            if (!now.count(work) && !names(o.said, p))
                return "a record left without its work file";
            continue;
        }
        if (p == "/d/run.ans" || p == "/d/run.log" || covered.count(p))
            continue;
        // The marker beside a file says where its kept work file is.
        if (base_name(p) == "TOVIKTMP.WHR" && now.count(work))
            continue;
        auto b = before.find(p), a = after_clean.find(p);
        if ((b != before.end() && b->second == f.second) ||
            (a != after_clean.end() && a->second == f.second))
            continue;
        if (!names(o.said, p))
            return p + " left (" + std::to_string(f.second.size()) + " bytes), never named";
    }
    // A row that says a step completed: its file is as the clean run left
    // it.
    size_t at = 0;
    while ((at = o.said.find("...Completed.", at)) != std::string::npos) {
        size_t start = o.said.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        const std::string row = o.said.substr(start, at - start);
        at += 13;
        bool removes;
        std::string f = row_file(row, &removes);
        if (f.empty())
            continue;
        if (removes ? now.count(f) != 0 : value(now, f) != value(after_clean, f))
            return "\"" + row + "...Completed.\" over " + f + " that is not so";
    }
    // A run that says nothing went wrong did all the clean run did.
    if (fault_struck && !said_error(o.said) && o.status == 0 &&
        o.said.find("arning") == std::string::npos) {
        for (const auto &f : after_clean)
            if (f.first != "/d/run.log" && value(now, f.first) != f.second)
                return "a quiet end with " + f.first + " not done";
        for (const auto &f : now)
            if (f.first != "/d/run.log" && f.first != "/d/run.ans" && !after_clean.count(f.first))
                return "a quiet end with " + f.first + " still there";
    }
    return "";
}

// The files are those of the clean run, but for a TOVIK.TMP that equals the
// file its record names, a record alone, or a marker that leads to no work
// file: what the next edit of that file takes away.
bool same_but_kept_copy(files now, files clean)
{
    // the log only grows
    now.erase("/d/run.log");
    clean.erase("/d/run.log");
    auto w = now.find(work), r = now.find(record);
    if (w != now.end() && r != now.end()) {
        for (const char *t : {bat, lsp}) {
            auto f = now.find(t);
            if (f != now.end() && f->second == w->second) {
                now.erase(work);
                now.erase(record);
                break;
            }
        }
    }
    if (!now.count(work)) {
        now.erase(record);
        // a marker that leads to no work file
        for (auto it = now.begin(); it != now.end();)
            it = base_name(it->first) == "TOVIKTMP.WHR" ? now.erase(it) : std::next(it);
    }
    return now == clean;
}

// The errors a call is failed with.
std::vector<int> errors_of(const std::string &call)
{
    std::vector<int> e = {EIO};
    auto is = [&](std::initializer_list<const char *> l) {
        for (const char *c : l)
            if (call == c)
                return true;
        return false;
    };
    if (is({"host_write", "host_kcopy", "host_sync", "host_close", "host_open_write",
            "host_open_new", "host_open_beside", "host_open_append", "host_mkdir"}))
        e.push_back(ENOSPC);
    if (is({"host_open_write", "host_open_new", "host_open_plain", "host_open_beside",
            "host_open_append", "host_mkdir", "host_remove", "host_rmdir", "host_rename_new",
            "host_rename_over"}))
        e.insert(e.end(), {EROFS, EACCES});
    if (is({"host_open_read", "host_open_plain", "host_open_lock", "host_remove", "host_rename_new",
            "host_rename_over"}))
        e.push_back(EBUSY);
    if (is({"host_trylock", "host_lock_image"}))
        e.push_back(ENOLCK);
    // An image's room is its own, but a sparse one takes the host's as it
    // is written; an image that cannot be opened for writing is read only.
    if (is({"host_pwrite"}))
        e.push_back(ENOSPC);
    if (is({"host_open_image"}))
        e.insert(e.end(), {EROFS, EACCES});
    return e;
}

const char *err_name(int e)
{
    switch (e) {
    case EIO: return "EIO";
    case ENOSPC: return "ENOSPC";
    case EROFS: return "EROFS";
    case EACCES: return "EACCES";
    case EBUSY: return "EBUSY";
    case ENOLCK: return "ENOLCK";
    default: return "?";
    }
}

struct site {
    std::string call, path;
    long nth, index;  // among its own calls; among all the run's calls
};

struct figures {
    long sites = 0, runs = 0;
    std::string roads;                                       // a line a road: its sites and runs
    std::map<std::string, std::vector<std::string>> faults;  // kind: where
};

struct fault_loop : ::testing::Test {
    void TearDown() override
    {
        hook_calls(nullptr);
        fresh_test();
        drv_clear();
    }
};

}  // namespace

TEST_F(fault_loop, every_call_of_every_road_fails_in_turn)
{
    ASSERT_FALSE(c_image().empty() || c_image(false).empty())
        << "mkfs.fat and mtools make the images (scripts/deps)";
    figures fig;
    std::vector<std::string> found;
    for (const road &r : roads) {
        // The clean run: its calls, and the files it leaves.
        r.set_up();
        std::string broken;
        const files before = view(&broken, true);
        ASSERT_EQ(broken, "") << r.name;
        tracing = true;
        trace.clear();
        max_between = 0;
        call_limit = 0;
        outcome clean = run(r);
        tracing = false;
        ASSERT_NE(clean.status, LOOPED) << r.name;
        ASSERT_TRUE(clean.status == 0 || clean.status == HL_RETURNED)
            << r.name << ": " << clean.said;
        const files after_clean = view(&broken, true);
        ASSERT_EQ(broken, "") << r.name;
        // A road that changed nothing would test nothing.
        ASSERT_TRUE(r.dry_run || after_clean != before) << r.name << ": " << clean.said;
        const std::vector<std::string> calls = trace;

        std::map<std::string, std::vector<long>> at;  // call and path: its indexes
        for (size_t i = 0; i < calls.size(); i++)
            at[calls[i]].push_back((long)i + 1);
        std::vector<site> sites;
        for (const auto &c : at) {
            const std::vector<long> &ix = c.second;
            std::set<size_t> pick = {0, ix.size() / 2, ix.size() - 1};
            size_t tab = c.first.find('\t');
            // Inside an image every write and sync is a step of its own (a
            // FAT sector, a directory entry, a file's data): each is failed.
            if (c.first.substr(tab + 1) == image)
                for (size_t k = 0; k < ix.size(); k++)
                    pick.insert(k);
            for (size_t k : pick)
                sites.push_back(
                    {c.first.substr(0, tab), c.first.substr(tab + 1), (long)k + 1, ix[k]});
        }
        fig.sites += (long)sites.size();
        const long runs_before = fig.runs;

        for (const site &s : sites) {
            if (s.call == "host_nap" || s.call == "host_unlock")
                continue;  // calls that cannot fail
            for (int err : errors_of(s.call))
                for (int from_on : {0, 1})
                    for (int brk : {0, 1}) {
                        if (brk && (from_on || err != EIO))
                            continue;
                        r.set_up();
                        const files start = view(&broken);
                        call_limit = 4 * max_between + 2000;
                        call_index = 0;
                        break_call = brk ? s.index : 0;
                        break_look = 0;
                        dfault_call(s.call.c_str(), s.path.c_str(), s.nth, from_on, err);
                        outcome o = run(r);
                        const bool struck = dfault_struck() > 0;
                        dfault_call(nullptr, nullptr, 0, 0, 0);
                        break_call = 0;
                        fig.runs++;
                        std::string bad = check(r, start, after_clean, o, struck);
                        // A break is taken, or the run ends on the failure anyway.
                        if (bad.empty() && brk && break_look && hl_looks() >= break_look &&
                            o.status != 130 && !said_error(o.said))
                            bad = "a break at the failed call not taken (status " +
                                  std::to_string(o.status) + ")";
                        // Everything the run held is let go at its end.
                        dcloseall();
                        char open_path[4096];
                        if (hook_open_files(open_path, sizeof open_path) > 0) {
                            if (bad.empty())
                                bad = std::string("a handle left open on ") + open_path;
                            hook_close_files();
                        }
                        std::string shown = o.said;
                        if (bad.empty()) {
                            // The next run, without faults.
                            hl_break_at(0, 0);
                            call_limit = 4 * max_between + 2000;
                            outcome next = run(r);
                            fig.runs++;
                            const files left = view(&broken);
                            if (next.status == LOOPED)
                                bad = "the next run loops: " + loop_call;
                            else if (next.status != 0 && next.status != HL_RETURNED &&
                                     !said_error(next.said))
                                bad = "the next run ends silently";
                            else if (!said_error(next.said) &&
                                     next.said.find("arning") == std::string::npos &&
                                     !same_but_kept_copy(left, after_clean))
                                bad = "the next run neither completes nor says why";
                            if (bad.empty() && !broken.empty())
                                bad = "after the next run, " + broken;
                            // What the stop left passes the check: the next run takes
                            // the image too.
                            if (bad.empty() && r.image &&
                                next.said.find(" is damaged: ") != std::string::npos)
                                bad = "the next run refuses the image the stop left";
                            if (!bad.empty())
                                shown = "the run:\n" + o.said + "the next run:\n" + next.said;
                            dcloseall();
                        }
                        call_limit = 0;
                        hl_break_at(0, 0);
                        if (bad.empty())
                            continue;
                        char where[512];
                        snprintf(where, sizeof where, "%s: %s %s, call %ld of it, %s%s%s", r.name,
                                 s.call.c_str(), s.path.c_str(), s.nth, err_name(err),
                                 from_on ? " from then on" : " once", brk ? ", a break" : "");
                        std::vector<std::string> &kind = fig.faults[bad.substr(0, bad.find(" ("))];
                        if (kind.empty())
                            ADD_FAILURE() << where << ": " << bad << "\n" << shown;
                        kind.push_back(where);
                        found.push_back(where + std::string(": ") + bad);
                    }
        }
        long on_image = 0;
        for (const site &s : sites)
            on_image += s.path == image;
        char line[200];
        snprintf(line, sizeof line, "  %s: %zu sites (%ld on the image), %ld runs\n", r.name,
                 sites.size(), on_image, fig.runs - runs_before);
        fig.roads += line;
    }
    printf("fault loop: %zu roads, %ld sites, %ld runs, %zu failed, %zu kinds of fault\n%s",
           sizeof roads / sizeof roads[0], fig.sites, fig.runs, found.size(), fig.faults.size(),
           fig.roads.c_str());
    for (const auto &k : fig.faults) {
        printf("  %s: %zu runs, as\n", k.first.c_str(), k.second.size());
        for (size_t i = 0; i < k.second.size() && i < 3; i++)
            printf("    %s\n", k.second[i].c_str());
    }
    ::testing::Test::RecordProperty("sites", (int)fig.sites);
    ::testing::Test::RecordProperty("runs", (int)fig.runs);
    EXPECT_TRUE(found.empty());
}
