// Drives in disk images, checked from outside: images made with dosfstools
// (and sfdisk), an installation and its removal by the built installer,
// then fsck.fat and mtools reading back what it wrote, byte for byte as
// the same installation into a directory drive writes it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/tmpdir.h"

namespace {

const char *const installed[] = {"TOVIK.LSP", "TOVSET.EXE",   "_TOVIK.LSP",  "TOVIK.DCL",
                                 "TOVIK.DOC", "TOVIK.HLP",    "TOVIK.HLX",   "TK.INI",
                                 "CT.INI",    "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT"};
const char acad_lsp[] = "ACADR13/COMMON/SUPPORT/ACAD.LSP";

// A shell command's status, its output (both streams) into *out.
int sh(const std::string &cmd, std::string *out = nullptr)
{
    FILE *p = popen(("(" + cmd + ") 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int st = pclose(p);
    if (out)
        *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// A shell command left running in the background (its output nowhere).
int spawn(const std::string &cmd)
{
    return system(("(" + cmd + ") >/dev/null 2>&1 &").c_str());
}

std::string q(const std::string &s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The installer from the installation disk's directory, its drive
// variables cleared.
int tovset(const tmpdir &t, const std::string &args, std::string *out = nullptr)
{
    std::string env;
    for (char c = 'A'; c <= 'Z'; c++)
        env += std::string(" -u TOVSET_DRIVE_") + c;
    return sh("cd " + q(t / "disk") + " && env" + env + " " + TOVSET_BIN + " " + args +
                  " </dev/null",
              out);
}

// The demo's installation disk, with the start of the installer as its
// TOVSET.EXE (all of it would not leave room on a floppy), and the demo's
// drive C: as the directory drive to compare with.
void put_world(const tmpdir &t)
{
    ASSERT_EQ(sh("cp -R " + q(std::string(TOVSET_DEMO) + "/disk") + " " + q(t / "disk") +
                 " && head -c 200000 " + TOVSET_BIN + " >" + q(t / "disk/TOVSET.EXE") +
                 " && cp -R " + q(std::string(TOVSET_DEMO) + "/C") + " " + q(t / "ref")),
              0);
}

// mtools' name of the volume in an image: "-i IMG" with "@@OFFSET" for
// a partition.
std::string vol(const std::string &img, long long offset)
{
    return "-i " + q(offset ? img + "@@" + std::to_string(offset) : img);
}

// The volume to fsck.fat, which reads only whole volumes: the partition's
// bytes copied out first.
int fsck(const std::string &img, long long offset, std::string *out)
{
    if (!offset)
        return sh("fsck.fat -n " + q(img), out);
    return sh("dd if=" + q(img) + " of=" + q(img + ".part") + " bs=512 skip=" +
                  std::to_string(offset / 512) + " status=none && fsck.fat -n " + q(img + ".part"),
              out);
}

// The demo's AUTOEXEC.BAT and ACAD.LSP into the volume, as on its drive C:.
void put_cad_tree(const std::string &img, long long offset)
{
    std::string v = vol(img, offset), demo = std::string(TOVSET_DEMO) + "/C";
    ASSERT_EQ(sh("mcopy " + v + " " + q(demo + "/AUTOEXEC.BAT") + " ::/ && mmd " + v +
                 " ::/ACADR13 ::/ACADR13/COMMON ::/ACADR13/COMMON/SUPPORT && mcopy " + v + " " +
                 q(demo + "/" + acad_lsp) + " ::/ACADR13/COMMON/SUPPORT/"),
              0);
}

// The same file inside the volume and in the directory drive, byte for
// byte (mtools reads it out).
void same_inside(const tmpdir &t, const std::string &img, long long offset, const std::string &name)
{
    std::string out;
    ASSERT_EQ(sh("rm -f " + q(t / "out") + " && mcopy -n " + vol(img, offset) + " " +
                     q("::/" + name) + " " + q(t / "out") + " && cmp " + q(t / "out") + " " +
                     q(t / ("ref/" + name)),
                 &out),
              0)
        << name << ": " << out;
}

struct image_kind {
    const char *name;
    const char *make;   // the shell commands, in the directory, making IMG
    long long offset;   // of the volume, for mtools
    const char *drive;  // as --drive names it
};

}  // namespace

// Each kind of image an installation and a removal go into as into a
// directory: the same files with the same bytes, a volume that fsck.fat
// passes after each, and what else stands there (long names among it)
// left as it was.
TEST(images, an_installation_and_its_removal_as_on_a_directory_drive)
{
    const image_kind kinds[] = {
        {"FAT12 floppy", "mkfs.fat -F 12 -C IMG 1440", 0, "IMG"},
        {"FAT16 superfloppy", "mkfs.fat -F 16 -C IMG 32768", 0, "IMG"},
        {"FAT32 superfloppy", "mkfs.fat -F 32 -s 1 -C IMG 65536", 0, "IMG"},
        {"FAT16 partition 2 of an MBR disk",
         "truncate -s 48M IMG && printf 'start=2048,size=8192,type=b\\nstart=10240,type=6\\n' | "
         "sfdisk -q IMG && mkfs.fat -F 16 --offset 10240 IMG 19456",
         10240 * 512LL, "IMG@2"},
        {"the first FAT partition of an MBR disk",
         "truncate -s 40M IMG && printf 'start=2048,size=18432,type=83\\nstart=20480,type=e\\n' | "
         "sfdisk -q IMG && mkfs.fat -F 16 --offset 20480 IMG 10240",
         20480 * 512LL, "IMG"},
        {"fixed VHD",
         "mkfs.fat -F 16 -C IMG 20480 && printf 'conectix\\0\\0\\0\\2\\0\\1\\0\\0' >> IMG && "
         "head -c 496 /dev/zero >> IMG && printf '\\0\\0\\0\\2' | dd of=IMG bs=1 "
         "seek=$((20480*1024+60)) conv=notrunc status=none",
         0, "IMG"},
    };
    for (const image_kind &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        put_world(t);
        std::string img = t / "hdd.img", make = k.make, drive = k.drive;
        for (size_t at; (at = make.find("IMG")) != std::string::npos;)
            make.replace(at, 3, q(img));
        drive.replace(0, 3, img);
        std::string out;
        ASSERT_EQ(sh("cd " + q(t.dir) + " && " + make, &out), 0) << out;
        put_cad_tree(img, k.offset);
        // long names beside the CAD tree
        ASSERT_EQ(sh("mmd " + vol(img, k.offset) + " '::/Program Files' && mcopy " +
                     vol(img, k.offset) + " " + q(t / "disk/TOVIK.DOC") +
                     " '::/Program Files/A long name.txt'"),
                  0);

        ASSERT_EQ(tovset(t, "--drive C=" + q(t / "ref") + " --set drive=C", &out), 0) << out;
        ASSERT_EQ(tovset(t, "--drive C=" + q(drive) + " --set drive=C", &out), 0) << out;
        EXPECT_EQ(fsck(img, k.offset, &out), 0) << out;
        for (const char *f : installed)
            same_inside(t, img, k.offset, std::string("RUVCAD/") + f);
        same_inside(t, img, k.offset, "AUTOEXEC.BAT");
        same_inside(t, img, k.offset, acad_lsp);
        ASSERT_EQ(sh("mdir -b " + vol(img, k.offset) + " '::/Program Files'", &out), 0);
        EXPECT_NE(out.find("A long name.txt"), std::string::npos) << out;

        ASSERT_EQ(tovset(t, "--uninstall --drive C=" + q(t / "ref") + " --set drive=C", &out), 0)
            << out;
        ASSERT_EQ(tovset(t, "--uninstall --drive C=" + q(drive) + " --set drive=C", &out), 0)
            << out;
        EXPECT_EQ(fsck(img, k.offset, &out), 0) << out;
        same_inside(t, img, k.offset, "AUTOEXEC.BAT");
        same_inside(t, img, k.offset, acad_lsp);
        EXPECT_NE(sh("mdir " + vol(img, k.offset) + " ::/RUVCAD"), 0);
        ASSERT_EQ(sh("mdir -b " + vol(img, k.offset) + " '::/Program Files'", &out), 0);
        EXPECT_NE(out.find("A long name.txt"), std::string::npos) << out;
    }
}

namespace {

// A floppy with the demo's CAD tree, at t / "c.img".
std::string cad_floppy(const tmpdir &t)
{
    std::string img = t / "c.img";
    EXPECT_EQ(sh("mkfs.fat -F 12 -C " + q(img) + " 1440 >/dev/null"), 0);
    put_cad_tree(img, 0);
    return img;
}

// Waits until the file holds `text` (another process writes it), for as
// long as that takes.
void wait_for(const std::string &file, const std::string &text)
{
    for (;;) {
        FILE *f = fopen(file.c_str(), "r");
        std::string s;
        if (f) {
            char buf[512];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                s.append(buf, n);
            fclose(f);
        }
        if (s.find(text) != std::string::npos)
            return;
        usleep(20000);
    }
}

}  // namespace

// What cannot be a drive, or is damaged, is refused before anything is
// written: with its message and status, the image byte for byte as it was.
TEST(images, bad_images_are_refused_and_left_as_they_were)
{
    const std::string damaged = "is damaged: ", check = "; check it with fsck.fat or CHKDSK\n";
    const std::string raw =
        ", which cannot be a drive; make a raw one with qemu-img convert -O raw\n";
    const struct {
        const char *name;
        const char *spoil;  // shell commands on IMG (the floppy, or made anew)
        int status;
        std::string says;  // after "C: (IMG) "
        std::string ends;  // the message's end, when says is only its start
    } cases[] = {
        {"cut short", "head -c 100000 IMG >IMG.cut && mv IMG.cut IMG", 1, damaged, check},
        {"a boot sector of zeros", "dd if=/dev/zero of=IMG bs=512 count=1 conv=notrunc status=none",
         1, damaged, check},
        {"a chain that loops", "FAT loop ::/AUTOEXEC.BAT", 1, damaged, check},
        {"a cross-link", "FAT crosslink ::/AUTOEXEC.BAT ::/ACADR13/COMMON/SUPPORT/ACAD.LSP", 1,
         damaged, check},
        {"FAT copies that differ", "FAT fats", 1, damaged + "its two FATs differ", check},
        {"a directory of garbage", "FAT garbage ::/ACADR13", 1, damaged, check},
        {"qcow2", "printf 'QFI\\373\\0\\0\\0\\3' | dd of=IMG conv=notrunc status=none", 2,
         "is a qcow2 image" + raw, ""},
        {"VDI",
         "printf '<<< Oracle VM VirtualBox Disk Image >>>\\n' | dd of=IMG conv=notrunc status=none",
         2, "is a VDI image" + raw, ""},
        {"a dynamic VHD", "printf 'conectix' | dd of=IMG conv=notrunc status=none", 2,
         "is a dynamic VHD image" + raw, ""},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        put_world(t);
        std::string img = cad_floppy(t), spoil = k.spoil, out;
        if (spoil.compare(0, 4, "FAT ") == 0)
            spoil = "python3 " + q(std::string(TOVSET_SOURCE) + "/tests/cli/fat_damage.py") +
                    " IMG " + spoil.substr(4);
        for (size_t at; (at = spoil.find("IMG")) != std::string::npos;)
            spoil.replace(at, 3, q(img));
        ASSERT_EQ(sh(spoil, &out), 0) << out;
        ASSERT_EQ(sh("cp " + q(img) + " " + q(t / "before.img")), 0);
        EXPECT_EQ(tovset(t, "--drive C=" + q(img) + " --set drive=C", &out), k.status);
        std::string lead = "tovset: " + std::string(k.status == 1 ? "cannot install: " : "") +
                           "C: (" + img + ") " + k.says;
        // the last line, which may follow an answer the damage made refused
        EXPECT_NE(out.find(lead), std::string::npos) << out;
        EXPECT_TRUE(out.size() >= k.ends.size() &&
                    out.compare(out.size() - k.ends.size(), k.ends.size(), k.ends) == 0)
            << out;
        EXPECT_EQ(sh("cmp " + q(img) + " " + q(t / "before.img")), 0);
    }
}

// The image is locked as a whole for the run: a lock another program
// holds on it (QEMU locks single bytes so) stops the run before anything
// is read, while another run of the installer is waited for.
TEST(images, the_whole_image_is_locked_for_the_run)
{
    tmpdir t;
    put_world(t);
    std::string img = cad_floppy(t), out;
    ASSERT_EQ(sh("cp " + q(img) + " " + q(t / "before.img")), 0);
    // Another program's lock of a byte range, held until its input ends.
    const std::string emulator =
        "import fcntl, os, struct, sys\n"
        "f = os.open(sys.argv[1], os.O_RDWR)\n"
        "fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_WRLCK, 0, 100, 1, 0))\n"
        "open(sys.argv[2], 'w').write('held')\n"
        "sys.stdin.read()\n";
    put_file(t / "emulator.py", emulator);
    ASSERT_EQ(mkfifo((t / "hold").c_str(), 0600), 0);
    ASSERT_EQ(spawn("python3 " + q(t / "emulator.py") + " " + q(img) + " " + q(t / "held") + " <" +
                    q(t / "hold")),
              0);
    int hold = open((t / "hold").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    wait_for(t / "held", "held");
    EXPECT_EQ(tovset(t, "--drive C=" + q(img) + " --set drive=C", &out), 1);
    EXPECT_EQ(out,
              "tovset: C: (" + img + ") is in use by another program; stop the emulator first\n");
    close(hold);
    EXPECT_EQ(sh("cmp " + q(img) + " " + q(t / "before.img")), 0);

    // Another installer run: its turn is waited for, then the run goes on.
    unlink((t / "held").c_str());
    const std::string other = "import fcntl, os, sys\n"
                              "f = os.open(sys.argv[1], os.O_RDWR)\n"
                              "fcntl.flock(f, fcntl.LOCK_EX)\n"
                              "open(sys.argv[2], 'w').write('held')\n"
                              "sys.stdin.read()\n";
    put_file(t / "other.py", other);
    ASSERT_EQ(spawn("python3 " + q(t / "other.py") + " " + q(img) + " " + q(t / "held") + " <" +
                    q(t / "hold")),
              0);
    hold = open((t / "hold").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    wait_for(t / "held", "held");
    ASSERT_EQ(spawn("cd " + q(t / "disk") + " && " + TOVSET_BIN + " --drive C=" + q(img) +
                    " --set drive=C >" + q(t / "run.out") +
                    " 2>&1 </dev/null; echo \"status $?\" >>" + q(t / "run.out")),
              0);
    wait_for(t / "run.out", "Waiting for another TOVSET run to finish with " + img + ".\n");
    close(hold);
    wait_for(t / "run.out", "status ");
    EXPECT_NE(get_file(t / "run.out").find("Installation complete.\nstatus 0\n"), std::string::npos)
        << get_file(t / "run.out");
    EXPECT_EQ(fsck(img, 0, &out), 0) << out;
}

// --disk: the installation disk is a floppy image, drive A: and the
// current drive; the copies come out of it byte for byte, and the work
// file of an edit on a directory drive goes beside the image.
TEST(images, the_installation_disk_as_a_floppy_image)
{
    tmpdir t;
    put_world(t);
    std::string fd = t / "disk.img", out;
    ASSERT_EQ(sh("mkfs.fat -F 12 -C " + q(fd) + " 1440 >/dev/null && mcopy -i " + q(fd) + " " +
                 q(t / "disk") + "/* ::/"),
              0);
    ASSERT_EQ(sh("cp " + q(fd) + " " + q(t / "before.img")), 0);
    ASSERT_EQ(sh("mkdir " + q(t / "elsewhere")), 0);
    // started anywhere: the disk is where the run starts
    ASSERT_EQ(sh("cd " + q(t / "elsewhere") + " && " + TOVSET_BIN + " --disk " + q(fd) +
                     " --drive C=" + q(t / "ref") + " --set drive=C </dev/null",
                 &out),
              0)
        << out;
    for (const char *f : installed) {
        if (strcmp(f, "TOVIK.LSP") == 0)
            continue;
        EXPECT_EQ(sh("cmp " + q(t / ("disk/" + std::string(f))) + " " +
                     q(t / ("ref/RUVCAD/" + std::string(f)))),
                  0)
            << f;
    }
    EXPECT_NE(get_file(t / "ref/AUTOEXEC.BAT").find("SET RUVCAD=C:\\RUVCAD\r\n"),
              std::string::npos);
    // nothing left beside it, nothing changed in it
    EXPECT_EQ(sh("test -z \"$(ls " + q(t / "elsewhere") + ")\" && ls " + q(t.dir) +
                 " | grep -qv TOVIK && ! ls " + q(t.dir) + " | grep -q TOVIK"),
              0);
    EXPECT_EQ(sh("cmp " + q(fd) + " " + q(t / "before.img")), 0);
    EXPECT_EQ(fsck(fd, 0, &out), 0) << out;
}

// Before the first write: room counted in the image's free clusters, a
// full fixed root, and a dry run that writes nothing.
TEST(images, what_an_image_cannot_take_is_found_before_the_first_write)
{
    const struct {
        const char *name;
        const char *fill;  // shell commands on IMG, a floppy with the CAD tree
        const char *args;
        int status;
        std::string says;  // the start of the line on standard error
    } cases[] = {
        {"no room for the copies",
         "head -c 1300000 /dev/zero >FILL && mcopy -i IMG FILL ::/FILL.DAT", "", 1,
         "tovset: cannot install: not enough room on the disk of C:\\: "},
        {"a full root directory",
         "mkdir many && for i in $(seq 1 222); do : >many/F$i; done && mcopy -i IMG many/* ::/", "",
         1, "tovset: cannot install: the root directory of C: is full (No space left on device)\n"},
        {"a root with one free entry, for the install directory, and AUTOEXEC.BAT to make",
         "mdel -i IMG ::/AUTOEXEC.BAT && mkdir many && for i in $(seq 1 222); do : >many/F$i; "
         "done && mcopy -i IMG many/* ::/",
         "--set create=yes", 1,
         "tovset: cannot install: the root directory of C: is full (No space left on device)\n"},
        {"a read-only AUTOEXEC.BAT", "mattrib -i IMG +r ::/AUTOEXEC.BAT", "", 1,
         "tovset: cannot install: C:\\AUTOEXEC.BAT cannot be opened for writing (Permission "
         "denied)\n"},
        {"a dry run", "", "--dry-run", 0, ""},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        put_world(t);
        std::string img = cad_floppy(t), fill = k.fill, out;
        for (size_t at; (at = fill.find("IMG")) != std::string::npos;)
            fill.replace(at, 3, q(img));
        if (!fill.empty()) {
            ASSERT_EQ(sh("cd " + q(t.dir) + " && " + fill, &out), 0) << out;
        }
        ASSERT_EQ(sh("cp " + q(img) + " " + q(t / "before.img")), 0);
        EXPECT_EQ(tovset(t, std::string(k.args) + " --drive C=" + q(img) + " --set drive=C", &out),
                  k.status)
            << out;
        EXPECT_EQ(out.find(k.says), k.says.empty() ? out.find(k.says) : 0) << out;
        EXPECT_EQ(sh("cmp " + q(img) + " " + q(t / "before.img")), 0);
    }
}

// DOSBox itself, headless, on what an installation into its images left:
// with the SET line put into [autoexec] (which runs no AUTOEXEC.BAT here),
// %RUVCAD% is the install directory and DOS lists the twelve files there.
// DOSBox 0.74 reads FAT12 and FAT16, and a partitioned disk with -size.
TEST(images, dosbox_finds_the_installation_in_its_images)
{
    std::string dosbox;
    if (sh("command -v dosbox", &dosbox) != 0)
        GTEST_SKIP() << "no dosbox here (scripts/deps test installs it)";
    dosbox.erase(dosbox.find_last_not_of("\n") + 1);
    const struct {
        const char *name;
        const char *make;   // IMG made
        long long offset;   // of its volume
        const char *mount;  // the imgmount line's options
    } kinds[] = {
        // 40 cylinders of 16 heads and 63 sectors, the partition from the
        // second track on, as DOS's FDISK laid it out
        {"a partitioned FAT16 hard disk",
         "truncate -s $((40*16*63*512)) IMG && printf 'start=63,type=6\\n' | sfdisk -q IMG && "
         "mkfs.fat -F 16 -h 63 --offset 63 IMG $(((40*16*63-63)/2)) >/dev/null",
         63 * 512LL, "-t hdd -fs fat -size 512,63,16,40"},
        {"a 1.44 MB FAT12 floppy", "mkfs.fat -F 12 -C IMG 1440 >/dev/null", 0, "-t floppy"},
    };
    for (auto &k : kinds) {
        SCOPED_TRACE(k.name);
        tmpdir t;
        put_world(t);
        std::string img = t / "hdd.img", make = k.make, out;
        for (size_t at; (at = make.find("IMG")) != std::string::npos;)
            make.replace(at, 3, q(img));
        ASSERT_EQ(sh(make, &out), 0) << out;
        put_cad_tree(img, k.offset);
        ASSERT_EQ(sh("mkdir " + q(t / "D") + " " + q(t / "home")), 0);
        put_file(t / "D/LOOK.BAT", "@echo off\r\n"
                                   "echo %RUVCAD%>D:\\RUVCAD.OUT\r\n"
                                   "dir /b %RUVCAD%>D:\\LIST.OUT\r\n"
                                   "exit\r\n");
        put_file(t / "dosbox.conf", std::string("[sdl]\noutput=surface\n"
                                                "[mixer]\nnosound=true\n"
                                                "[sblaster]\nsbtype=none\n"
                                                "[gus]\ngus=false\n"
                                                "[speaker]\npcspeaker=false\ntandy=off\n"
                                                "[midi]\nmpu401=none\nmididevice=none\n"
                                                "[autoexec]\n"
                                                "imgmount c hdd.img ") +
                                        k.mount + "\nmount d D\nd:\nLOOK.BAT\n");
        ASSERT_EQ(
            tovset(t,
                   "--dosbox " + q(t / "dosbox.conf") + " --set drive=C --set dosbox_autoexec=yes",
                   &out),
            0)
            << out;
        EXPECT_EQ(fsck(img, k.offset, &out), 0) << out;
        ASSERT_EQ(sh("cd " + q(t.dir) + " && HOME=" + q(t / "home") +
                         " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " + q(dosbox) +
                         " -conf dosbox.conf >dosbox.out 2>&1",
                     &out),
                  0)
            << get_file(t / "dosbox.out");
        EXPECT_EQ(get_file(t / "D/RUVCAD.OUT"), "C:\\RUVCAD\r\n");
        std::string list = get_file(t / "D/LIST.OUT");
        for (const char *f : installed)
            EXPECT_NE(list.find(std::string(f) + "\r\n"), std::string::npos) << f << "\n" << list;
    }
}

// What a run says and logs names a file inside an image by the image and
// its partition, where a directory drive gives the host path.
TEST(images, files_inside_an_image_are_named_by_the_image_and_partition)
{
    tmpdir t;
    put_world(t);
    std::string img = t / "hdd.img", out;
    ASSERT_EQ(sh("truncate -s 40M " + q(img) +
                 " && printf 'start=2048,size=8192,type=6\\nstart=10240,type=6\\n' | sfdisk -q " +
                 q(img) + " && mkfs.fat -F 16 --offset 10240 " + q(img) + " 15360 >/dev/null"),
              0);
    put_cad_tree(img, 10240 * 512LL);
    const std::string where = "(" + img + ", partition 2";
    EXPECT_EQ(tovset(t, "--dry-run --drive C=" + q(img + "@2") + " --set drive=C", &out), 0);
    EXPECT_NE(out.find("Make directory C:\\RUVCAD " + where + ")\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Write C:\\RUVCAD\\TOVIK.LSP " + where + ", "), std::string::npos) << out;
    ASSERT_EQ(tovset(t,
                     "--log " + q(t / "run.log") + " --drive C=" + q(img + "@2") + " --set drive=C",
                     &out),
              0)
        << out;
    std::string log = get_file(t / "run.log");
    EXPECT_NE(log.find("C: " + img + " (a disk image, partition 2)"), std::string::npos) << log;
    EXPECT_NE(log.find("C:\\RUVCAD\\TOVSET.EXE " + where + ")"), std::string::npos) << log;
}
