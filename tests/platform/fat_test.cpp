// FAT volumes in image files made and read back by dosfstools and mtools:
// what the volume reads is what they wrote, what it writes they read back
// byte for byte and fsck.fat finds nothing wrong, and damaged or foreign
// images are refused before anything is written (where those tools run);
// on every host, a floppy made here and the host's image calls.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/fat/fat.h"
#include "platform/hostfs.h"
#include "platform/hooks/hooks.h"
#include "tests/support/tmpdir.h"

#ifndef _WIN32
#include <sys/stat.h>

namespace {

// True only if the shell finds each of mkfs.fat, mcopy and sfdisk, since the exit status of an &&
// chain is 0 only when all of it succeeds. The tests that need the tools call this first and skip
// rather than fail without them; mmd, mdir, mtype, mattrib and fsck.fat are not looked for and are
// taken to come with the others.
bool have_tools()
{
    return system("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null && "
                  "command -v sfdisk >/dev/null") == 0;
}

// Runs a command with its output thrown away and returns its exit status, or -1 if it did not exit
// normally. The text goes to the shell unquoted, so a caller must quote names with spaces itself.
// The variables are set for the first command of the line only.
int sh(const std::string &cmd)
{
    std::string c = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + cmd + " >/dev/null 2>&1";
    int r = system(c.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

// Gives what a command prints on standard output, byte for byte, zero bytes included. Its exit
// status is dropped and a pipe that cannot be opened gives an empty string, so callers judge by
// the text or run the same command through sh for its status.
std::string out_of(const std::string &cmd)
{
    std::string c = "MTOOLS_SKIP_CHECK=1 " + cmd + " 2>/dev/null";
    FILE *p = popen(c.c_str(), "r");
    std::string s;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        s.append(buf, n);
    if (p)
        pclose(p);
    return s;
}

// Bytes that show a misplaced cluster: each 4-byte group its own offset.
std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, 0);
    // The multiplier is odd, so no two groups repeat within 2^32 of them, and only the low 32 bits
    // reach the string, lowest byte first. With seed 1, group 0 is 01 00 00 00 and group 1 is
    // 0x9E3779B2, stored as B2 79 37 9E. Another seed gives other bytes at the same place, which
    // tells an old file from its replacement.
    for (size_t i = 0; i < n; i++)
        s[i] = (char)((i / 4 * 2654435761u + seed) >> (8 * (i % 4)));
    return s;
}

// An image mounted for a test, let go at the end.
struct vol {
    // The result in r is fat_mount's, or -1 with an empty reason when the image could not even be
    // opened. A test must see r at 0 before it uses v, which is null until a mount sets it.
    int h = -1;
    fatvol *v = nullptr;
    int r = 0;
    char why[200] = "";
    vol(const std::string &path, int part = FAT_PART_FIRST, int wr = FAT_WRITE)
    {
        // Only the write bit decides how the host file is opened; the whole of wr, FAT_AFTER_CUT
        // included, goes to the mount.
        h = host_open_image(path.c_str(), wr & FAT_WRITE);
        if (h >= 0)
            r = fat_mount(h, part, wr, &v, why, sizeof why);
        else
            r = -1;
    }
    ~vol()
    {
        // The volume goes before the handle it was mounted on. Tests close an inner scope to get
        // here before another tool, or get_file, looks at the image.
        if (v)
            fat_unmount(v);
        if (h >= 0)
            host_close(h);
    }
};

// Writes a whole file through the volume's three steps: open, write, commit. A refused open gives
// the volume's own error, which is -1 with errno set for ordinary refusals such as EEXIST, or a
// code such as FAT_ROOTFULL. A short write abandons the file and gives -1, so an opened file ends
// in exactly one of fat_abandon and fat_commit. Empty bytes still commit, and so make an empty
// file.
int put(fatvol *v, const char *path, const std::string &bytes, int how = FAT_W_ANY)
{
    fatfile *f = fat_open_write(v, path, how);
    if (!f)
        return fat_error(v);
    if (fat_write(f, bytes.data(), (int64_t)bytes.size()) != (int64_t)bytes.size()) {
        fat_abandon(f);
        return -1;
    }
    return fat_commit(f);
}

std::string get(fatvol *v, const char *path)
{
    fatfile *f = fat_open_read(v, path);
    if (!f)
        return "<none>";
    std::string s;
    char buf[3000];  // not a cluster's multiple, so reads cross clusters
    int64_t n;
    while ((n = fat_read(f, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    fat_close(f);
    return n < 0 ? "<error>" : s;
}

// The FAT width is asked for in the mkfs command and expected again in bits; IMG in the command
// stands for the image's path until make puts it in.
struct kind {
    const char *name;
    const char *mkfs;  // the image made
    int bits;
};
// The sizes are in KiB and must suit the width, which follows from the number of clusters. 1440
// KiB is 2880 sectors, too few for the 4085 clusters where FAT16 begins; 16384 KiB at four sectors
// a cluster gives about 8000; 40000 KiB at one sector gives over 65525, where FAT32 begins. A
// change of size or of -s must keep to these bounds.
const kind kinds[] = {
    {"fat12", "mkfs.fat -C -F 12 IMG 1440", 12},
    {"fat16", "mkfs.fat -C -F 16 -s 4 IMG 16384", 16},
    {"fat32", "mkfs.fat -C -F 32 -s 1 IMG 40000", 32},
};

std::string make(tmpdir &t, const kind &k)
{
    std::string img = t / "disk.img", cmd = k.mkfs;
    cmd.replace(cmd.find("IMG"), 3, img);
    // EXPECT and not ASSERT, because googletest's ASSERT returns without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_EQ(sh(cmd), 0) << cmd;
    return img;
}

}  // namespace

TEST(fat, reads_what_mtools_wrote_and_finds_short_names_as_dos_folds_them)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        std::string img = make(t, k);
        std::string big = pattern(70000, 1), small = "(load \"tovik\")\r\n";
        put_file(t / "big", big);
        put_file(t / "small", small);
        put_file(t / "empty", "");
        ASSERT_EQ(sh("mmd -i " + img + " ::/RUVCAD ::/RUVCAD/SUB"), 0);
        ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "big") + " ::/RUVCAD/ACAD.LSP"), 0);
        ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "small") + " '::/RUVCAD/Long Name.lsp'"), 0);
        ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "empty") + " ::/RUVCAD/SUB/EMPTY.DAT"), 0);
        // The mount comes after the last mcopy, so the volume sees a finished image, and it is for
        // reading only.
        vol m(img, FAT_PART_FIRST, FAT_READ);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(fat_bits(m.v), k.bits);
        EXPECT_EQ(fat_partition(m.v), 0);
        EXPECT_EQ(get(m.v, "\\RUVCAD\\ACAD.LSP"), big);
        EXPECT_EQ(get(m.v, "ruvcad\\acad.lsp"), big) << "folded as DOS folds";
        // The short name mtools makes drops the space, folds to capitals and keeps six characters
        // before the number: "Long Name.lsp" becomes LONGNA~1.LSP.
        EXPECT_EQ(get(m.v, "\\RUVCAD\\LONGNA~1.LSP"), small) << "by its short entry";
        EXPECT_EQ(get(m.v, "\\RUVCAD\\SUB\\EMPTY.DAT"), "");
        fatstat st;
        ASSERT_EQ(fat_stat(m.v, "\\RUVCAD", &st), 0);
        EXPECT_EQ(st.kind, HOST_DIR);
        ASSERT_EQ(fat_stat(m.v, "\\RUVCAD\\ACAD.LSP", &st), 0);
        EXPECT_EQ(st.kind, HOST_FILE);
        EXPECT_EQ(st.size, 70000);
        // A missing last name is an answer, not an error: the call succeeds with HOST_NONE. Only a
        // path that cannot be walked fails, with ENOENT for a missing directory and ENOTDIR for a
        // file used as one.
        ASSERT_EQ(fat_stat(m.v, "\\RUVCAD\\NONE", &st), 0);
        EXPECT_EQ(st.kind, HOST_NONE);
        errno = 0;
        EXPECT_EQ(fat_stat(m.v, "\\NODIR\\X", &st), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(fat_stat(m.v, "\\RUVCAD\\ACAD.LSP\\X", &st), -1);
        EXPECT_EQ(errno, ENOTDIR);
        std::vector<std::string> names;
        int64_t pos = 0;
        char name[16];
        int kd;
        // The position starts at 0 and is carried by fat_next from call to call. The names come in
        // the order of the directory's entries, not sorted, with "." and ".." and the slots of the
        // long name left out; 16 bytes hold an 8.3 name, which needs 13 with its end.
        while (fat_next(m.v, "\\RUVCAD", &pos, name, sizeof name, &kd) == 1)
            names.push_back(std::string(name) + (kd == HOST_DIR ? "/" : ""));
        EXPECT_EQ(names, (std::vector<std::string>{"SUB/", "ACAD.LSP", "LONGNA~1.LSP"}));
        EXPECT_EQ(fat_entries(m.v, "\\RUVCAD\\SUB"), 1);
        EXPECT_EQ(fat_entries(m.v, "\\"), 1);
        // The free bytes as mtools counts them.
        std::string d = out_of("mdir -i " + img + " ::/");
        std::string want = std::to_string(fat_free(m.v));
        std::string said;
        // mdir prints numbers in groups with gaps between them, so the digits alone are kept.
        // Those of the listing's total size come in front of the free count, and the cut below
        // keeps just the tail as long as the number wanted: a total of 0 and a free count of 1 234
        // 560 join to 01234560, which becomes 1234560.
        for (char c : d.substr(d.rfind("files") + 5))
            if (c >= '0' && c <= '9')
                said += c;
        said = said.substr(said.size() - want.size());
        EXPECT_EQ(said, want);
        EXPECT_EQ(fat_check(m.v, 0), 0) << fat_why(m.v);
    }
}

TEST(fat, writes_that_fsck_passes_and_mtools_reads_back)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    for (const kind &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        std::string img = make(t, k);
        put_file(t / "long", "old bytes\r\n");
        ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "long") + " '::/A long name.txt'"), 0);
        ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "long") + " ::/AUTOEXEC.BAT"), 0);
        // Big enough for FAT12 entries across a FAT sector's end (entry 341).
        std::string big = pattern(300000, 7), edited = pattern(1234, 9);
        {
            vol m(img);
            ASSERT_EQ(m.r, 0) << m.why;
            // DOS packs a date as years since 1980, month and day, and a time as hours, minutes
            // and half seconds. This is 15 March 2024, 10:30:08, the 4 standing for 8 seconds. The
            // same values are expected back from fat_stat below.
            fat_stamp(m.v, (2024 - 1980) << 9 | 3 << 5 | 15, 10 << 11 | 30 << 5 | 4);
            int64_t free0 = fat_free(m.v);
            ASSERT_EQ(fat_mkdir(m.v, "\\RUVCAD"), 0);
            EXPECT_EQ(fat_mkdir(m.v, "\\RUVCAD"), -1);
            EXPECT_EQ(errno, EEXIST);
            ASSERT_EQ(fat_mkdir(m.v, "\\ruvcad\\sub"), 0);
            // The three ways to open differ in what they ask of the name: FAT_W_NEW refuses one
            // that exists, FAT_W_OLD one that does not, and FAT_W_ANY takes either. The refusals
            // that follow check the first two.
            ASSERT_EQ(put(m.v, "\\RUVCAD\\ACAD.LSP", big, FAT_W_NEW), 0);
            ASSERT_EQ(put(m.v, "\\RUVCAD\\EMPTY.DAT", ""), 0);
            EXPECT_EQ(put(m.v, "\\RUVCAD\\ACAD.LSP", "x", FAT_W_NEW), -1);
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(put(m.v, "\\RUVCAD\\NONE.LSP", "x", FAT_W_OLD), -1);
            EXPECT_EQ(errno, ENOENT);
            // Replaced whole: the old chain is free again afterwards.
            int64_t before = fat_free(m.v);
            ASSERT_EQ(put(m.v, "\\RUVCAD\\ACAD.LSP", edited, FAT_W_OLD), 0);
            // Counted in clusters, since a file holds its last one whole. At 512 bytes a cluster
            // 300000 bytes take 586 and 1234 take 3, so 583 clusters or 298496 bytes come back; at
            // 2048 bytes it is 147 less 1, or 299008 bytes.
            EXPECT_EQ(fat_free(m.v),
                      before + (fat_clusters(m.v, 300000) - fat_clusters(m.v, 1234)) *
                                   fat_cluster_bytes(m.v));
            ASSERT_EQ(put(m.v, "\\AUTOEXEC.BAT", "SET RUVCAD=C:\\RUVCAD\r\n"), 0);
            fatstat st;
            ASSERT_EQ(fat_stat(m.v, "\\RUVCAD\\ACAD.LSP", &st), 0);
            EXPECT_EQ(st.attr & 0x20u, 0x20u) << "archive";
            EXPECT_EQ(st.date, (unsigned)((2024 - 1980) << 9 | 3 << 5 | 15));
            EXPECT_EQ(st.time, (unsigned)(10 << 11 | 30 << 5 | 4));
            // A file with a long name goes with its slots.
            ASSERT_EQ(fat_remove(m.v, "\\ALONGN~1.TXT"), 0);
            EXPECT_EQ(fat_remove(m.v, "\\RUVCAD"), -1);
            EXPECT_EQ(errno, EISDIR);
            EXPECT_EQ(fat_rmdir(m.v, "\\RUVCAD"), -1);
            EXPECT_EQ(errno, ENOTEMPTY);
            ASSERT_EQ(fat_mkdir(m.v, "\\GONE"), 0);
            ASSERT_EQ(fat_rmdir(m.v, "\\GONE"), 0);
            EXPECT_EQ(fat_check(m.v, 0), 0) << fat_why(m.v);
            EXPECT_EQ(fat_sync(m.v), 0);
            EXPECT_LT(fat_free(m.v), free0);
        }
        // The block above has closed the image, so fsck.fat sees what was really left in the file.
        // With -n it only looks and repairs nothing, and an exit status of 0 means it found no
        // fault.
        EXPECT_EQ(sh("fsck.fat -n " + img), 0) << out_of("fsck.fat -n " + img);
        EXPECT_EQ(out_of("mtype -i " + img + " ::/RUVCAD/ACAD.LSP"), edited);
        EXPECT_EQ(out_of("mtype -i " + img + " ::/RUVCAD/EMPTY.DAT"), "");
        EXPECT_EQ(out_of("mtype -i " + img + " ::/AUTOEXEC.BAT"), "SET RUVCAD=C:\\RUVCAD\r\n");
        std::string d = out_of("mdir -i " + img + " -a ::/");
        // Slots of a long name left behind by the removal would show up here, as would a directory
        // entry not truly removed.
        EXPECT_EQ(d.find("long name"), std::string::npos) << d;
        EXPECT_EQ(d.find("GONE"), std::string::npos) << d;
        EXPECT_NE(out_of("mdir -i " + img + " ::/RUVCAD/SUB").find("2 files"), std::string::npos)
            << "only \".\" and \"..\"";
    }
}

TEST(fat, directories_grow_by_a_cluster_and_a_full_fixed_root_is_refused)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "floppy.img";
    // 16 root entries, clusters of one sector: 16 entries a cluster.
    ASSERT_EQ(sh("mkfs.fat -C -F 12 -r 16 -s 1 " + img + " 1440"), 0);
    {
        vol m(img);
        ASSERT_EQ(m.r, 0) << m.why;
        ASSERT_EQ(fat_mkdir(m.v, "\\D"), 0);
        EXPECT_EQ(fat_dir_need(m.v, "\\D", 14), 0) << "\".\" and \"..\" take two";
        EXPECT_EQ(fat_dir_need(m.v, "\\D", 15), 1);
        // An entry has 32 bytes, so a cluster of 512 holds 16. With "." and ".." 31 more make 33
        // entries, which need three clusters, two beyond the one the directory has; 14 more just
        // fill the first.
        EXPECT_EQ(fat_dir_need(m.v, "\\D", 31), 2);
        // 40 files and the two dot entries make 42, so \D has to grow twice, to three clusters.
        // Each file holds its own path, so one read through the wrong entry or cluster shows at
        // once.
        for (int i = 0; i < 40; i++) {
            char p[32];
            snprintf(p, sizeof p, "\\D\\F%d.TXT", i);
            ASSERT_EQ(put(m.v, p, std::string(p)), 0) << p;
        }
        // With D these 14 make 15 of the root's 16 entries. LAST takes the sixteenth, and after it
        // the root, which has a fixed place and size on FAT12, cannot grow as \D did.
        for (int i = 1; i < 15; i++) {
            char p[32];
            snprintf(p, sizeof p, "\\R%d", i);
            ASSERT_EQ(put(m.v, p, ""), 0) << p;
        }
        EXPECT_EQ(fat_dir_need(m.v, "\\", 1), 0);
        ASSERT_EQ(put(m.v, "\\LAST", ""), 0);
        EXPECT_EQ(fat_dir_need(m.v, "\\", 1), FAT_ROOTFULL);
        EXPECT_EQ(put(m.v, "\\MORE", ""), FAT_ROOTFULL);
        EXPECT_EQ(fat_mkdir(m.v, "\\MORE"), FAT_ROOTFULL);
        EXPECT_EQ(fat_entries(m.v, "\\D"), 40);
        EXPECT_EQ(get(m.v, "\\D\\F39.TXT"), "\\D\\F39.TXT");
        EXPECT_EQ(fat_check(m.v, 0), 0) << fat_why(m.v);
    }
    EXPECT_EQ(sh("fsck.fat -n " + img), 0) << out_of("fsck.fat -n " + img);
    // F33 is entry 35 of \D counted from 0, and so lies in the directory's third cluster: mtools
    // has to follow the grown chain to find it.
    EXPECT_EQ(out_of("mtype -i " + img + " ::/D/F33.TXT"), "\\D\\F33.TXT");
}

TEST(fat, partitions_are_chosen_by_number_and_the_vhd_footer_is_passed_over)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "hdd.img";
    ASSERT_EQ(sh("truncate -s 40M " + img), 0);
    // Starts and sizes are in sectors. Partition 1 ends at 43008, where the extended partition
    // begins, and the logical one inside it is number 5, as logical partitions are counted from 5
    // whatever primary slots are free. Slots 3 and 4 stay empty for the refusals below.
    std::string table = "label: dos\n" + img + "1 : start=2048,size=40960,type=6\n" + img +
                        "2 : start=43008,size=38912,type=5\n" + img +
                        "5 : start=45056,size=20480,type=1\n";
    put_file(t / "table", table);
    ASSERT_EQ(sh("sfdisk -q " + img + " < " + (t / "table")), 0);
    ASSERT_EQ(sh("mkfs.fat --offset 2048 -F 16 " + img + " 20480"), 0);
    ASSERT_EQ(sh("mkfs.fat --offset 45056 -F 12 " + img + " 10240"), 0);
    // mtools takes the start of a partition as a byte offset after "@@", while mkfs.fat above
    // takes it in sectors: sector 2048 is byte 1048576 and sector 45056 is byte 23068672.
    std::string one = "@@" + std::to_string(2048 * 512), five = "@@" + std::to_string(45056 * 512);
    put_file(t / "x", "on five");
    ASSERT_EQ(sh("mcopy -i " + img + five + " " + (t / "x") + " ::/FIVE.TXT"), 0);
    {
        vol m(img);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(fat_partition(m.v), 1);
        EXPECT_EQ(fat_bits(m.v), 16);
        ASSERT_EQ(put(m.v, "\\ONE.TXT", "on one"), 0);
    }
    {
        vol m(img, 5);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(fat_bits(m.v), 12);
        EXPECT_EQ(get(m.v, "\\FIVE.TXT"), "on five");
        ASSERT_EQ(put(m.v, "\\FIVE.TXT", "five again"), 0);
    }
    {
        vol m(img, FAT_PART_DOSBOX, FAT_READ);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(fat_partition(m.v), 1);
    }
    {
        vol m(img, 3, FAT_READ);
        EXPECT_EQ(m.r, FAT_FORMAT);
        EXPECT_STREQ(m.why, "a disk without a partition 3");
    }
    {
        std::string s = get_file(img);
        // The table starts at byte 446 with 16 bytes an entry, so the fourth is at 494: its type
        // at +4, first sector at +8 and length at +12. Start and length are set too, so that the
        // entry describes a partition and only its type is foreign. The result goes to a second
        // file, since hdd.img is read again below.
        s[446 + 16 * 3 + 4] = (char)0x83;  // a Linux partition in the fourth entry
        s[446 + 16 * 3 + 8] = 1;
        s[446 + 16 * 3 + 12] = 8;
        put_file(t / "linux.img", s);
        vol m(t / "linux.img", 4, FAT_READ);
        EXPECT_EQ(m.r, FAT_FORMAT);
        EXPECT_STREQ(m.why, "a disk whose partition 4 holds no FAT volume (type 0x83)");
    }
    EXPECT_EQ(out_of("mtype -i " + img + one + " ::/ONE.TXT"), "on one");
    EXPECT_EQ(out_of("mtype -i " + img + five + " ::/FIVE.TXT"), "five again");

    // A fixed VHD: the same disk with a footer of 512 bytes after it.
    std::string disk = get_file(img), foot(512, 0);
    foot.replace(0, 8, "conectix");
    // The disk type is a big-endian number whose last byte is at 63: 2 is a fixed disk, whose data
    // lies in the file as in a raw image, and 3 a dynamic one, whose blocks are placed through a
    // table and cannot be read that way.
    foot[63] = 2;
    put_file(t / "fixed.vhd", disk + foot);
    {
        vol m(t / "fixed.vhd", FAT_PART_FIRST, FAT_READ);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(get(m.v, "\\ONE.TXT"), "on one");
    }
    foot[63] = 3;
    put_file(t / "dyn.vhd", disk + foot);
    vol d(t / "dyn.vhd", FAT_PART_FIRST, FAT_READ);
    EXPECT_EQ(d.r, FAT_FORMAT);
    EXPECT_STREQ(d.why, "a dynamic VHD image, which cannot be a drive; make a raw one with "
                        "qemu-img convert -O raw");
}

TEST(fat, foreign_formats_are_refused_by_name)
{
    tmpdir t;
    // All zeros but for the boot signature, so each case differs from an empty partition table
    // only by the bytes laid over it. These are made from plain literals, which end at a zero
    // byte; a case that needs one must give its length.
    std::string mbr(1024 * 1024, 0);
    mbr[510] = 0x55;
    mbr[511] = (char)0xAA;
    struct {
        const char *what;
        size_t at;
        std::string bytes;
        const char *starts;
    } cases[] = {
        {"qcow2", 0, "QFI\xfb", "a qcow2 image"},
        {"vdi", 0x40, "\x7f\x10\xda\xbe", "a VDI image"},
        {"gpt", 446 + 4, "\xee", "a GPT disk"},
        {"exfat", 3, "EXFAT   ", "an exFAT volume"},
        {"ntfs", 3, "NTFS    ", "an NTFS volume"},
        {"no table", 446 + 4, "\x83", "a disk without a FAT partition"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string s = mbr;
        s.replace(c.at, c.bytes.size(), c.bytes);
        put_file(t / "x.img", s);
        vol m(t / "x.img", FAT_PART_FIRST, FAT_READ);
        EXPECT_EQ(m.r, FAT_FORMAT);
        EXPECT_EQ(std::string(m.why).find(c.starts), 0u) << m.why;
    }
}

TEST(fat, a_partition_is_named_after_the_file_only_when_no_file_has_that_name)
{
    tmpdir t;
    put_file(t / "hdd.img", "");
    put_file(t / "odd@2", "");
    char path[4096];
    int part = -9;
    // No file is called hdd.img@2, so the end is taken as a partition. odd@2 does exist and keeps
    // its name whole, with FAT_PART_FIRST for the partition. An end that is empty, not a number or
    // 0 is no partition either, and the name comes back unchanged.
    EXPECT_EQ(fat_split_name((t / "hdd.img@2").c_str(), path, sizeof path, &part), 1);
    EXPECT_EQ(path, t / "hdd.img");
    EXPECT_EQ(part, 2);
    EXPECT_EQ(fat_split_name((t / "odd@2").c_str(), path, sizeof path, &part), 0);
    EXPECT_EQ(path, t / "odd@2");
    EXPECT_EQ(part, FAT_PART_FIRST);
    for (const char *s : {"hdd.img@", "hdd.img@x", "hdd.img@0", "hdd.img"}) {
        EXPECT_EQ(fat_split_name((t / s).c_str(), path, sizeof path, &part), 0) << s;
        EXPECT_EQ(path, t / s);
    }
}

// A FAT16 image with a file of two clusters and an empty directory, and
// ways to damage it: each is found before a byte is written.
TEST(fat, damaged_images_are_refused_and_left_as_they_were)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "disk.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 16 -s 1 -r 512 " + img + " 8192"), 0);
    // 700 bytes take two clusters of 512, the shortest chain that still has a link to damage.
    put_file(t / "a", pattern(700, 3));
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " ::/A.TXT"), 0);
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " ::/B.TXT"), 0);
    ASSERT_EQ(sh("mmd -i " + img + " ::/DIR"), 0);
    std::string good = get_file(img);
    // The layout of this image: its reserved sectors, two FATs, a root of
    // 32 sectors; A.TXT has clusters 2 and 3, B.TXT 4 and 5, DIR 6.
    auto u16 = [&](size_t at) {
        return (size_t)(unsigned char)good[at] | (size_t)(unsigned char)good[at + 1] << 8;
    };
    // From the boot sector: reserved sectors at byte 14, sectors per FAT at 22. The root's 512
    // entries of 32 bytes fill 32 sectors, and cluster 2 is the first after them, so cluster c
    // lies at data + (c - 2) * 512.
    const size_t fat1 = u16(14) * 512, fat2 = fat1 + u16(22) * 512, root = fat2 + u16(22) * 512;
    const size_t data = root + 32 * 512;
    // Sets one 16-bit entry, low byte first, in the FAT copy that starts at the given offset. A
    // case meant to show a bad chain sets both copies alike; otherwise the difference between them
    // could be the reason reported.
    auto fat_entry = [&](std::string &s, size_t fat, int c, unsigned x) {
        s[fat + 2 * c] = (char)x;
        s[fat + 2 * c + 1] = (char)(x >> 8);
    };
    struct damage {
        const char *what;
        void (*apply)(std::string &);
        const char *why;  // the start of the reason
    };
    std::vector<std::pair<std::string, std::string>> cases;  // what, image
    std::vector<std::string> whys;
    // Takes the image by value, so each case starts from the undamaged one. The reason goes into a
    // second vector at the same index, and the loop below relies on the two staying in step.
    auto add = [&](const char *what, std::string s, const char *why) {
        cases.push_back({what, s});
        whys.push_back(why);
    };
    add("cut short", good.substr(0, good.size() / 2), "the image is shorter");
    add("a sector long", good.substr(0, 512), "the image is shorter");
    {
        std::string s = good;
        s.replace(0, 512, std::string(512, 0));
        add("boot sector of zeros", s, "its first sector holds neither");
    }
    {
        std::string s = good;
        s[11] = 44;
        s[12] = 1;  // 300 bytes a sector
        add("bytes per sector", s, "its boot sector's bytes per sector");
    }
    {
        std::string s = good;
        s[13] = 3;
        add("sectors per cluster", s, "its boot sector's sectors per cluster");
    }
    {
        std::string s = good;
        fat_entry(s, fat1, 3, 2);
        fat_entry(s, fat2, 3, 2);
        add("a loop", s, "a chain");
    }
    {
        std::string s = good;
        // A.TXT now runs 2, 5 and B.TXT 4, 5. Each chain alone has the right length and a proper
        // end, so only a look at both together finds this.
        fat_entry(s, fat1, 2, 5);  // A.TXT's second cluster is B.TXT's
        fat_entry(s, fat2, 2, 5);
        add("a cross-link", s, "cluster 5 is in two chains (cross-linked)");
    }
    {
        std::string s = good;
        // A.TXT now runs 2, 3, 4, 5: four clusters for a file of 700 bytes that needs two.
        fat_entry(s, fat1, 3, 4);  // A.TXT runs on into B.TXT's chain
        fat_entry(s, fat2, 3, 4);
        add("a chain too long", s, "a chain is longer than its file");
    }
    {
        std::string s = good;
        fat_entry(s, fat2, 3, 0);
        add("FAT copies differ", s, "its two FATs differ (at cluster 3)");
    }
    {
        std::string s = good;
        fat_entry(s, fat1, 2, 0);
        fat_entry(s, fat2, 2, 0);
        add("a chain into a free cluster", s, "a chain runs into free cluster 2");
    }
    {
        std::string s = good;
        s.replace(root, 512, pattern(512, 5));
        add("a root of garbage", s, "a directory entry");
    }
    {
        std::string s = good;
        // Cluster 6, the one \DIR has, is four clusters past the start of the data.
        s.replace(data + 4 * 512, 512, pattern(512, 11));
        add("a directory cluster of garbage", s, "a directory");
    }
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].first);
        put_file(img, cases[i].second);
        int r;
        std::string why;
        {
            vol m(img);
            r = m.r;
            why = m.why;
            // A fault the mount does not find must be met by one of these steps. They run until
            // the first that gives an error, and the reason is taken from the volume while it is
            // still mounted.
            if (r == 0) {
                // What a run reads, follows and frees, before it writes.
                fatstat st;
                r = fat_stat(m.v, "\\DIR\\X.TXT", &st);
                if (r == 0 && get(m.v, "\\A.TXT") == "<none>")
                    r = fat_error(m.v);
                if (r == 0)
                    r = fat_remove(m.v, "\\B.TXT");
                if (r == 0)
                    r = put(m.v, "\\DIR\\NEW.TXT", "new");
                if (r == 0)
                    r = fat_check(m.v, 0);
                why = fat_why(m.v);
            }
        }
        EXPECT_TRUE(r == FAT_DAMAGED || r == FAT_FORMAT) << r;
        EXPECT_EQ(why.find(whys[i]), 0u) << why;
        // Compared inside EXPECT_TRUE so that a failure prints the message and not two images of 8
        // MB.
        EXPECT_TRUE(get_file(img) == cases[i].second) << "the image changed";
    }
}

TEST(fat, a_volume_not_cleanly_unmounted_and_read_only_files_are_not_written)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "disk.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 16 -s 1 " + img + " 8192"), 0);
    put_file(t / "a", "keep");
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " ::/RO.TXT"), 0);
    ASSERT_EQ(sh("mattrib -i " + img + " +r ::/RO.TXT"), 0);
    {
        vol m(img);
        ASSERT_EQ(m.r, 0) << m.why;
        EXPECT_EQ(fat_dirty(m.v), 0);
        EXPECT_EQ(fat_open_write(m.v, "\\RO.TXT", FAT_W_ANY), nullptr);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(fat_remove(m.v, "\\RO.TXT"), -1);
        EXPECT_EQ(errno, EACCES);
    }
    std::string good = get_file(img);
    // FAT16's clean bit (entry 1, bit 15) cleared, or the boot sector's
    // dirty flag set.
    std::string a = good, b = good;
    // Entry 1 is bytes 2 and 3 of the FAT, and bit 15 is the top bit of byte 3, so 0x7F clears it
    // and leaves the rest set. The FAT is taken to start at byte 512, after one reserved sector.
    // The second copy is changed alike below, so that the two still agree.
    a[512 + 3] = 0x7F;
    a[512 + 8 * 512 * 0 + 3] = 0x7F;
    size_t fatsecs = (unsigned char)good[22] | (unsigned char)good[23] << 8;
    a[512 + fatsecs * 512 + 3] = 0x7F;
    b[0x25] = 1;
    for (const std::string &s : {a, b}) {
        put_file(img, s);
        {
            vol m(img);
            ASSERT_EQ(m.r, 0) << m.why;
            // Such a volume still mounts, even for writing, and can be read. Changes are refused
            // one by one with FAT_DIRTY, and the image has to come out unchanged from the mount
            // and unmount as well.
            EXPECT_EQ(fat_dirty(m.v), 1);
            EXPECT_EQ(get(m.v, "\\RO.TXT"), "keep") << "still read";
            EXPECT_EQ(fat_mkdir(m.v, "\\X"), FAT_DIRTY);
            EXPECT_EQ(fat_open_write(m.v, "\\N.TXT", FAT_W_ANY), nullptr);
            EXPECT_EQ(fat_error(m.v), FAT_DIRTY);
        }
        EXPECT_TRUE(get_file(img) == s);
    }
}

TEST(fat, stale_bytes_after_a_directorys_end_mark_stay_unseen_after_a_new_entry)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "disk.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 16 -s 1 " + img + " 8192"), 0);
    put_file(t / "a", "a");
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " ::/A.TXT"), 0);
    // The root's entry 0 is A.TXT, entry 1 the end mark; entry 2 on holds
    // what a careless formatter left.
    std::string s = get_file(img);
    size_t fatsecs = (unsigned char)s[22] | (unsigned char)s[23] << 8;
    size_t root = 512 + 2 * fatsecs * 512;
    // 64 bytes past the root's start is entry 2, and 64 bytes of pattern fill entries 2 and 3. The
    // new file takes the place of the end mark in entry 1, so unless a new mark follows it these
    // bytes would be read as two more entries.
    s.replace(root + 64, 64, pattern(64, 5));
    put_file(img, s);
    {
        vol m(img);
        ASSERT_EQ(m.r, 0) << m.why;
        ASSERT_EQ(put(m.v, "\\NEW.TXT", "new"), 0);
        EXPECT_EQ(fat_entries(m.v, "\\"), 2);
        EXPECT_EQ(fat_check(m.v, 0), 0) << fat_why(m.v);
    }
    // (fsck.fat reads on past an end mark, and so finds the stale bytes
    // whatever is written.)
    std::string d = out_of("mdir -i " + img + " ::/");
    EXPECT_NE(d.find("2 files"), std::string::npos) << d;
}

// A disk that fails at any byte of a replacement, a new file or a
// removal: the image stays as a cut there would leave it, every file old
// or new, and the volume takes the next run's writes again.
TEST(fat, a_write_that_fails_anywhere_leaves_each_file_old_or_new)
{
    if (!have_tools())
        GTEST_SKIP() << "no dosfstools or mtools";
    tmpdir t;
    std::string img = t / "disk.img";
    ASSERT_EQ(sh("mkfs.fat -C -F 12 -s 1 " + img + " 1440"), 0);
    // Three clusters are replaced by five, and the bytes differ from the start, so a mixture of
    // old and new equals neither.
    std::string old = pattern(1500, 1), neu = pattern(2100, 2);
    put_file(t / "a", old);
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " ::/ACAD.LSP"), 0);
    ASSERT_EQ(sh("mcopy -i " + img + " " + (t / "a") + " '::/A long name.txt'"), 0);
    const std::string good = get_file(img);
    bool whole = false;
    // Each round begins from the good image and lets 256 bytes more through before the disk fails,
    // half a sector at a time, so that a cut can also fall inside a sector. The loop ends with the
    // first round in which all three changes succeed.
    for (int64_t after = 0; !whole; after += 256) {
        SCOPED_TRACE(after);
        put_file(img, good);
        int r;
        {
            vol m(img);
            ASSERT_EQ(m.r, 0) << m.why;
            // Set after the mount, so that the changes meet the fault and not the mount, and
            // lifted again before the image is put to use below.
            dfault_write("disk.img", after);
            r = put(m.v, "\\ACAD.LSP", neu);
            if (r == 0)
                r = put(m.v, "\\NEW.TXT", "new");
            if (r == 0)
                r = fat_remove(m.v, "\\ALONGN~1.TXT");
            dfault_write(nullptr, 0);
            whole = r == 0;
        }
        vol m(img, FAT_PART_FIRST, FAT_WRITE | FAT_AFTER_CUT);
        ASSERT_EQ(m.r, 0) << m.why;
        // The relaxed check passes what a cut may leave behind, such as clusters in use that no
        // entry names, but still refuses crossed chains or copies that differ inside a file's
        // chain.
        EXPECT_EQ(fat_check(m.v, 1), 0) << fat_why(m.v);
        std::string a = get(m.v, "\\ACAD.LSP");
        EXPECT_TRUE(a == old || a == neu);
        std::string n = get(m.v, "\\NEW.TXT");
        EXPECT_TRUE(n == "<none>" || n == "new");
        EXPECT_EQ(put(m.v, "\\NEXT.TXT", "next run"), 0);
    }
    // Only the image of the last round, where nothing failed, gets here, so fsck.fat can be asked
    // for no fault at all.
    EXPECT_EQ(sh("fsck.fat -n " + img), 0) << out_of("fsck.fat -n " + img);
}

TEST(fat, an_image_that_is_a_fifo_is_refused_without_waiting)
{
    tmpdir t;
    std::string p = t / "hdd.img";
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
    errno = 0;
    // A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
    // here: a call that waited would hang the test, not fail it.
    EXPECT_EQ(host_open_image(p.c_str(), 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(host_open_image(p.c_str(), 0), -1);
}

#endif

// What runs on every host, the Windows one under Wine included: the image
// calls of the host, and a volume on a floppy made here, not by a tool.
namespace {

// A blank 1.44 MB floppy as DOS formats it: 512-byte sectors, a cluster
// a sector, one reserved sector, two FATs of 9 sectors, 224 root entries.
std::string floppy()
{
    std::string s(1474560, 0);
    const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'T', 'O', 'V', 'S', 'E', 'T', ' ',
                                  ' ',  0x00, 0x02, 1,   1,   0,   2,   224, 0,   0x40,
                                  0x0B, 0xF0, 9,    0,   18,  0,   2,   0};
    s.replace(0, sizeof boot, (const char *)boot, sizeof boot);
    s[38] = 0x29;  // the extended fields: a serial number, no label, the type
    // The length is given because the last byte is zero, where a plain string would end.
    s.replace(39, 4, "\x26\x19\x96\x00", 4);
    s.replace(43, 19, "NO NAME    FAT12   ");
    s[510] = 0x55;
    s[511] = (char)0xAA;
    // The first three bytes of a FAT12 table are entries 0 and 1, which belong to no cluster. Both
    // copies get them alike, and the zeros after them make every cluster free.
    for (int f = 0; f < 2; f++) {
        size_t at = 512 + (size_t)f * 9 * 512;
        s[at] = (char)0xF0;
        s[at + 1] = (char)0xFF;
        s[at + 2] = (char)0xFF;
    }
    return s;
}

// The counterpart of get for the tests that also run on Windows, since get is compiled only
// elsewhere. A read that fails ends the text there, and the comparison with the expected text
// shows it.
std::string read_all(fatvol *v, const char *path)
{
    fatfile *f = fat_open_read(v, path);
    if (!f)
        return "<none>";
    std::string s;
    char buf[1000];
    int64_t n;
    while ((n = fat_read(f, buf, sizeof buf)) > 0)
        s.append(buf, (size_t)n);
    fat_close(f);
    return s;
}

}  // namespace

TEST(fat_host, a_floppy_is_written_and_read_back_on_this_host)
{
    tmpdir t;
    std::string p = t / "floppy.img";
    put_file(p, floppy());
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "(princ \"line " + std::to_string(i) + "\")\r\n";
    {
        int h = host_open_image(p.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(host_lock_image(h), 0);
        fatvol *v = nullptr;
        char why[200];
        ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_WRITE, &v, why, sizeof why), 0) << why;
        EXPECT_EQ(fat_bits(v), 12);
        // Of 2880 sectors one is reserved, 18 hold the two FATs and 14 the root (224 entries of 32
        // bytes), which leaves 2847 clusters of a sector each.
        EXPECT_EQ(fat_free(v), 2847 * 512);
        // Fixed times and not the clock's: they end up in the directory entries, and so in the sum
        // of the image's bytes below.
        fat_stamp(v, (1996 - 1980) << 9 | 6 << 5 | 30, 23 << 11 | 59 << 5 | 29);
        ASSERT_EQ(fat_mkdir(v, "\\RUVCAD"), 0);
        fatfile *f = fat_open_write(v, "\\RUVCAD\\TOVIK.LSP", FAT_W_NEW);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fat_write(f, text.data(), (int64_t)text.size()), (int64_t)text.size());
        ASSERT_EQ(fat_commit(f), 0);
        // An edit replaces the whole file; a removal frees its clusters.
        fat_stamp(v, (1996 - 1980) << 9 | 7 << 5 | 1, 12 << 11);
        for (const char *bat : {"@ECHO OFF\r\n", "SET RUVCAD=C:\\RUVCAD\r\n@ECHO OFF\r\n"}) {
            f = fat_open_write(v, "\\AUTOEXEC.BAT", FAT_W_ANY);
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(fat_write(f, bat, (int64_t)strlen(bat)), (int64_t)strlen(bat));
            ASSERT_EQ(fat_commit(f), 0);
        }
        f = fat_open_write(v, "\\RUVCAD\\GONE.TXT", FAT_W_NEW);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fat_commit(f), 0);
        ASSERT_EQ(fat_remove(v, "\\RUVCAD\\GONE.TXT"), 0);
        EXPECT_EQ(fat_sync(v), 0);
        EXPECT_EQ(fat_check(v, 0), 0) << fat_why(v);
        fat_unmount(v);
        EXPECT_EQ(host_close(h), 0);
    }
    // The same bytes on every host: this sum is the POSIX build's, and the
    // Windows build under Wine must come to it too. (A change of where the
    // volume puts things changes it, on both hosts alike.)
    std::string bytes = get_file(p);
    uint64_t sum = 14695981039346656037ull;
    // This is the 64-bit FNV-1a hash: XOR first, then multiply, wrapping at 2^64. The bytes must
    // be taken as unsigned, or those above 0x7F would be sign-extended and change the sum. Any
    // change above to the order of writes, the texts or the stamps calls for a new sum.
    for (unsigned char c : bytes)
        sum = (sum ^ c) * 1099511628211ull;
    EXPECT_EQ(sum, 16338951934219572145ull) << "the image's sum";
#ifndef _WIN32
    if (have_tools()) {
        EXPECT_EQ(sh("fsck.fat -n " + p), 0) << out_of("fsck.fat -n " + p);
    }
#endif
    int h = host_open_image(p.c_str(), 0);
    ASSERT_GE(h, 0);
    fatvol *v = nullptr;
    char why[200];
    ASSERT_EQ(fat_mount(h, FAT_PART_FIRST, FAT_READ, &v, why, sizeof why), 0) << why;
    EXPECT_EQ(read_all(v, "\\ruvcad\\tovik.lsp"), text);
    EXPECT_EQ(read_all(v, "\\AUTOEXEC.BAT"), "SET RUVCAD=C:\\RUVCAD\r\n@ECHO OFF\r\n");
    // The two clusters are the directory RUVCAD and AUTOEXEC.BAT. The text has 5890 bytes and
    // takes 12, so 2833 clusters or 1450496 bytes are left; GONE.TXT and the first AUTOEXEC.BAT
    // must hold nothing any more.
    EXPECT_EQ(fat_free(v), (2847 - 2 - fat_clusters(v, (int64_t)text.size())) * 512);
    fat_unmount(v);
    EXPECT_EQ(host_close(h), 0);
}

TEST(fat_host, the_image_lock_is_the_whole_files_and_goes_with_its_handle)
{
    tmpdir t;
    std::string p = t / "hdd.img";
    put_file(p, std::string(4096, 'x'));
    // Two handles on one file in one process: the lock has to belong to the handle, as one that
    // belonged to the process would let b in too. A lock held elsewhere is reported as 1.
    int a = host_open_image(p.c_str(), 1), b = host_open_image(p.c_str(), 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(host_lock_image(a), 0);
    EXPECT_EQ(host_lock_image(b), 1);
    // Bytes 4094 to 4096 are written, one past the old end, so the file has 4097. The read of 8
    // from 4093 then gets only the 4 that exist: the last x and the new abc.
    EXPECT_EQ(host_pwrite(a, "abc", 3, 4094), 3) << "past the end it grows";
    char buf[8];
    EXPECT_EQ(host_pread(a, buf, 8, 4093), 4);
    EXPECT_EQ(std::string(buf, 4), "xabc");
    EXPECT_EQ(host_close(a), 0);
    // Closing a was enough to free the lock; nothing unlocks it by a call of its own.
    EXPECT_EQ(host_lock_image(b), 0);
    EXPECT_EQ(host_close(b), 0);
    errno = 0;
    EXPECT_EQ(host_open_image(t.dir.c_str(), 1), -1);
    EXPECT_EQ(errno, EISDIR);
}
