// Host file access in memory. Nodes are numbered in the order they are
// made, root first; a name removed from its directory leaves its node, so
// that open handles and the crash model still find it.
#include "platform/files/dosname.h"
#include "platform/hostfs.h"
#include "platform/files/hostwalk.h"
#include "platform/memfs/memfs.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>

namespace {

struct node {
    bool dir;
    std::string data;                  // a file's bytes
    std::map<std::string, int> names;  // a directory's entries
};

struct handle {
    int node;  // -1: free
    int wr;
    int64_t off;
    int locked;  // holds the node's lock (1), its image lock (2)
};

std::vector<node> nodes, base;
std::vector<handle> handles;
std::vector<mem_op> ops;
std::string cwd = "/";
void (*observer)(size_t) = nullptr;
bool no_locks = false;
std::string kept_name;       // a removal refused here, as an append-only directory would
int foreign_node = -1;       // an image another program holds its lock on
std::set<int> sector_nodes;  // files kept by sectors, as a disk image is

const int FIRST_HANDLE = 3;

// A disk of this many bytes handing out room in blocks of this size (0:
// room without end): a file takes its bytes' whole blocks, a directory
// one block.
int64_t disk_size = 0, disk_block = 1;

// The processes of the twin's machine: this one, and one more that a test
// says lives.
const long MEM_PID = 4242;
long live_pid = 0;

int new_node(bool dir)
{
    nodes.push_back(node{dir, std::string(), {}});
    return (int)nodes.size() - 1;
}

void log_op(int kind, int n, int dir, const std::string &name, int64_t off,
            std::string bytes = std::string())
{
    if (observer)
        observer(ops.size());
    ops.push_back(mem_op{kind, n, dir, name, off, std::move(bytes)});
}

// The next name of a path from *s on, "." passed over; false at its end.
// A path is walked a name at a time, without a list of its names: the fuzz
// targets resolve paths on every operation.
bool next_name(const char **s, std::string *name)
{
    size_t k;
    for (const char *p = path_name(*s, 1, &k); k > 0; p = path_name(p + k, 1, &k)) {
        *s = p + k;
        if (!(k == 1 && p[0] == '.')) {
            name->assign(p, k);
            return true;
        }
    }
    return false;
}

// The entry `name` of directory n, or -1 with errno ENOENT.
int entry(int n, const std::string &name)
{
    auto it = nodes[(size_t)n].names.find(name);
    if (it == nodes[(size_t)n].names.end()) {
        errno = ENOENT;
        return -1;
    }
    return it->second;
}

// The last directory found and its path, where a walk down a path that
// goes on from it starts: the walk from DOS names to host paths looks each
// name up in the directory of the names before it, and a walk from the
// root for each was most of the time of the look-ups. Forgotten at every
// change of a directory's names (set_name, drop_name, mem_reset).
std::string last_dir;
int last_node = -1;

// The node at p, or -1 with errno set.
int find(const char *p)
{
    if (!p || p[0] != '/') {
        errno = ENOENT;
        return -1;
    }
    const char *path = p;
    int n = 0;
    size_t k = last_dir.size();
    if (last_node >= 0 && strncmp(p, last_dir.c_str(), k) == 0 && (p[k] == 0 || p[k] == '/')) {
        n = last_node;
        p += k;
    }
    std::string name;
    while (next_name(&p, &name)) {
        if (!nodes[(size_t)n].dir) {
            errno = ENOTDIR;
            return -1;
        }
        n = entry(n, name);
        if (n < 0)
            return -1;
    }
    size_t len = strlen(path);
    if (nodes[(size_t)n].dir && len > 1 && path[len - 1] != '/') {
        last_dir.assign(path, len);
        last_node = n;
    }
    return n;
}

// Name n `name` in directory d, over any entry of that name.
void set_name(int d, const std::string &name, int n)
{
    nodes[(size_t)d].names[name] = n;
    last_node = -1;
}

// The directory that would hold p and p's last name; -1 with errno set.
int holder(const char *p, std::string *last)
{
    if (!p || p[0] != '/' || !next_name(&p, last)) {
        errno = EEXIST;
        return -1;
    }
    std::string name;
    int n = 0;
    while (next_name(&p, &name)) {
        n = entry(n, *last);
        if (n < 0)
            return -1;
        if (!nodes[(size_t)n].dir) {
            errno = ENOTDIR;
            return -1;
        }
        last->swap(name);
    }
    return n;
}

// The node p names, held by directory *d under *name; -1 with errno set.
int named(const char *p, int *d, std::string *name)
{
    *d = holder(p, name);
    return *d < 0 ? -1 : entry(*d, *name);
}

// Take the name of node n out of directory d; the node stays.
void drop_name(int d, const std::string &name, int n)
{
    nodes[(size_t)d].names.erase(name);
    last_node = -1;
    log_op(MEM_REMOVE, n, d, name, 0);
}

int new_handle(int n, int wr)
{
    for (size_t i = 0; i < handles.size(); i++)
        if (handles[i].node < 0) {
            handles[i] = handle{n, wr, 0, 0};
            return (int)i + FIRST_HANDLE;
        }
    handles.push_back(handle{n, wr, 0, 0});
    return (int)handles.size() - 1 + FIRST_HANDLE;
}

handle *get(int h)
{
    size_t i = (size_t)(h - FIRST_HANDLE);
    if (h < FIRST_HANDLE || i >= handles.size() || handles[i].node < 0) {
        errno = EBADF;
        return nullptr;
    }
    return &handles[i];
}

int64_t blocks_of(int64_t bytes)
{
    return (bytes + disk_block - 1) / disk_block * disk_block;
}

// The room every directory and file takes that a name or an open handle
// still holds.
int64_t used_room()
{
    std::vector<char> held(nodes.size(), 0);
    std::vector<int> todo = {0};
    for (const handle &k : handles)
        if (k.node >= 0)
            todo.push_back(k.node);
    int64_t used = 0;
    while (!todo.empty()) {
        int n = todo.back();
        todo.pop_back();
        if (held[(size_t)n])
            continue;
        held[(size_t)n] = 1;
        const node &x = nodes[(size_t)n];
        used += x.dir ? disk_block : blocks_of((int64_t)x.data.size());
        for (const auto &e : x.names)
            todo.push_back(e.second);
    }
    return used;
}

// How far a file of `size` bytes may grow: to `want`, or as far as the
// room left takes it.
int64_t room_to(int64_t size, int64_t want)
{
    if (!disk_size || want <= size)
        return want;
    int64_t left = disk_size - used_room() + blocks_of(size);
    int64_t most = left < 0 ? size : left;
    return want < most ? want : (most > size ? most : size);
}

// A new file under p; its handle, or -1.
int create(const char *p)
{
    std::string name;
    int d = holder(p, &name);
    if (d < 0)
        return -1;
    int n = new_node(false);
    set_name(d, name, n);
    log_op(MEM_CREATE, n, d, name, 0);
    return new_handle(n, 1);
}

// p as a file to open; -1 (with errno) for a directory or nothing there.
int open_file(const char *p, int wr, int dir_err)
{
    int n = find(p);
    if (n < 0)
        return -1;
    if (nodes[(size_t)n].dir) {
        errno = dir_err;
        return -1;
    }
    if (wr == 1 && !nodes[(size_t)n].data.empty()) {
        nodes[(size_t)n].data.clear();
        log_op(MEM_TRUNCATE, n, -1, std::string(), 0);
    }
    return new_handle(n, wr);
}

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

}  // namespace

// ---- the tests' side ----

void mem_reset()
{
    nodes.clear();
    last_node = -1;
    new_node(true);
    base = nodes;
    handles.clear();
    ops.clear();
    cwd = "/";
    observer = nullptr;
    no_locks = false;
    disk_size = 0;
    disk_block = 1;
    live_pid = 0;
    kept_name.clear();
    foreign_node = -1;
    sector_nodes.clear();
}

int mem_mkdirs(const char *p)
{
    if (nodes.empty())
        mem_reset();
    if (!p || p[0] != '/')
        return -1;
    std::string name;
    int n = 0;
    while (next_name(&p, &name)) {
        auto it = nodes[(size_t)n].names.find(name);
        int next;
        if (it == nodes[(size_t)n].names.end()) {
            next = new_node(true);
            set_name(n, name, next);
        } else {
            next = it->second;
        }
        if (!nodes[(size_t)next].dir)
            return -1;
        n = next;
    }
    return 0;
}

int mem_put(const char *p, const std::string &bytes)
{
    std::string dir = p, name;
    size_t cut = dir.rfind('/');
    if (cut == std::string::npos || mem_mkdirs(cut ? dir.substr(0, cut).c_str() : "/") < 0)
        return -1;
    int d = holder(p, &name);
    if (d < 0)
        return -1;
    auto it = nodes[(size_t)d].names.find(name);
    int n = it == nodes[(size_t)d].names.end() ? new_node(false) : it->second;
    if (nodes[(size_t)n].dir)
        return -1;
    set_name(d, name, n);
    nodes[(size_t)n].data = bytes;
    return 0;
}

bool mem_get(const char *p, std::string *bytes)
{
    int n = find(p);
    if (n < 0 || nodes[(size_t)n].dir)
        return false;
    *bytes = nodes[(size_t)n].data;
    return true;
}

void mem_cwd(const char *p)
{
    cwd = p;
}

const std::vector<mem_op> &mem_log()
{
    return ops;
}

void mem_mark()
{
    if (nodes.empty())
        mem_reset();
    base = nodes;
    ops.clear();
}

void mem_onop(void (*fn)(size_t op))
{
    observer = fn;
}

void mem_alive(long pid)
{
    live_pid = pid;
}

void mem_room(int64_t size, int64_t block)
{
    disk_size = size;
    disk_block = block > 0 ? block : 1;
}

void mem_nolocks(bool on)
{
    no_locks = on;
}

void mem_keep(const char *p)
{
    kept_name = p ? p : "";
}

namespace {

// Where each operation before k stands in the crash model: the last sync
// of each file and of each directory.
struct syncs {
    std::map<int, size_t> file, dir;  // node: index of its last sync + 1
};

syncs last_syncs(size_t k)
{
    syncs s;
    for (size_t i = 0; i < k; i++) {
        if (ops[i].kind == MEM_SYNC)
            s.file[ops[i].node] = i + 1;
        if (ops[i].kind == MEM_SYNCDIR)
            s.dir[ops[i].node] = i + 1;
    }
    return s;
}

bool is_name_op(int kind)
{
    return kind == MEM_CREATE || kind == MEM_MKDIR || kind == MEM_REMOVE || kind == MEM_RENAME;
}

bool is_data_op(int kind)
{
    return kind == MEM_WRITE || kind == MEM_TRUNCATE;
}

size_t synced_up_to(const std::map<int, size_t> &m, int n)
{
    auto it = m.find(n);
    return it == m.end() ? 0 : it->second;
}

// The free choices, in a fixed order: for each operation that is free, the
// choice it belongs to. A file's free writes share one choice (how many of
// them), but for a file kept by sectors, where each is a choice of its
// own; each free name is a choice of its own, but for the names of new
// files that nothing moves or takes away again: each of those decides only
// whether its own file is there, so they share one choice (all there, or
// none), which builds every state of each such file with every state of
// the rest, in far fewer states than each alone would.
std::vector<int> free_choices(size_t k, std::vector<int> *ranges)
{
    syncs s = last_syncs(k);
    std::vector<int> of(k, -1);
    std::map<int, int> file_choice;
    std::map<int, int> name_ops;  // node: the name operations on it
    for (size_t i = 0; i < k; i++)
        if (is_name_op(ops[i].kind))
            name_ops[ops[i].node]++;
    int new_names = -1;
    for (size_t i = 0; i < k; i++) {
        const mem_op &o = ops[i];
        if (is_name_op(o.kind) && i >= synced_up_to(s.dir, o.dir)) {
            if (o.kind == MEM_CREATE && name_ops[o.node] == 1) {
                if (new_names < 0) {
                    new_names = (int)ranges->size();
                    ranges->push_back(2);
                }
                of[i] = new_names;
                continue;
            }
            of[i] = (int)ranges->size();
            ranges->push_back(2);
        } else if (is_data_op(o.kind) && i >= synced_up_to(s.file, o.node) &&
                   sector_nodes.count(o.node)) {
            of[i] = (int)ranges->size();
            ranges->push_back(2);
        } else if (is_data_op(o.kind) && i >= synced_up_to(s.file, o.node)) {
            auto it = file_choice.find(o.node);
            if (it == file_choice.end()) {
                it = file_choice.emplace(o.node, (int)ranges->size()).first;
                ranges->push_back(1);
            }
            of[i] = it->second;
            (*ranges)[(size_t)it->second]++;
        }
    }
    return of;
}

void image_of(const std::vector<node> &tree, int n, const std::string &at,
              std::map<std::string, std::string> *out)
{
    for (const auto &e : tree[(size_t)n].names) {
        std::string p = at + "/" + lower(e.first);
        if (tree[(size_t)e.second].dir)
            image_of(tree, e.second, p, out);
        else
            (*out)[p] = tree[(size_t)e.second].data;
    }
}

}  // namespace

std::map<std::string, std::string> mem_files()
{
    std::map<std::string, std::string> out;
    if (!nodes.empty())
        image_of(nodes, 0, "", &out);
    return out;
}

int mem_handles()
{
    int n = 0;
    for (const handle &h : handles)
        n += h.node >= 0;
    return n;
}

std::vector<int> mem_crash_ranges(size_t k)
{
    std::vector<int> ranges;
    free_choices(k < ops.size() ? k : ops.size(), &ranges);
    return ranges;
}

namespace {

// Whether operation i is in the state of `choice`: `of` as free_choices
// gives it, `taken` counting each file's free writes met so far.
bool in_state(size_t i, const std::vector<int> &of, const std::vector<int> &choice,
              std::map<int, int> *taken)
{
    const mem_op &o = ops[i];
    int c = of[i];
    if (c < 0)
        return true;
    if (is_name_op(o.kind))
        return choice[(size_t)c] != 0;
    if (is_data_op(o.kind) && sector_nodes.count(o.node))
        return choice[(size_t)c] != 0;
    if (is_data_op(o.kind))
        return (*taken)[o.node]++ < choice[(size_t)c];
    return true;
}

void apply_data(const mem_op &o, std::string *data)
{
    if (o.kind == MEM_WRITE) {
        if ((int64_t)data->size() < o.off + (int64_t)o.bytes.size())
            data->resize((size_t)o.off + o.bytes.size());
        data->replace((size_t)o.off, o.bytes.size(), o.bytes);
    } else if (o.kind == MEM_TRUNCATE) {
        data->resize((size_t)o.off);
    }
}

}  // namespace

std::map<std::string, std::string> mem_crash_image(size_t k, const std::vector<int> &choice)
{
    if (k > ops.size())
        k = ops.size();
    std::vector<int> ranges;
    std::vector<int> of = free_choices(k, &ranges);
    std::vector<node> tree = base;
    std::map<int, int> taken;
    for (size_t i = 0; i < k; i++) {
        const mem_op &o = ops[i];
        if ((size_t)o.node >= tree.size())
            tree.resize((size_t)o.node + 1, node{o.kind == MEM_MKDIR, std::string(), {}});
        if (!in_state(i, of, choice, &taken))
            continue;
        node &d = tree[(size_t)(o.dir >= 0 ? o.dir : 0)];
        node &f = tree[(size_t)o.node];
        switch (o.kind) {
        case MEM_CREATE:
        case MEM_MKDIR:
        case MEM_RENAME: d.names[o.name] = o.node; break;
        case MEM_REMOVE: {
            auto it = d.names.find(o.name);
            if (it != d.names.end() && it->second == o.node)
                d.names.erase(it);
            break;
        }
        case MEM_WRITE:
        case MEM_TRUNCATE: apply_data(o, &f.data); break;
        default: break;
        }
    }
    std::map<std::string, std::string> out;
    image_of(tree, 0, "", &out);
    return out;
}

int mem_crash_into(size_t k, const std::vector<int> &choice, const char *from, const char *to)
{
    int n = find(from);
    if (n < 0 || (size_t)n >= base.size() || base[(size_t)n].dir ||
        (find(to) < 0 && mem_put(to, "") < 0))
        return -1;
    int t = find(to);
    if (t == n)
        return -1;
    if (k > ops.size())
        k = ops.size();
    std::vector<int> ranges;
    std::vector<int> of = free_choices(k, &ranges);
    std::string &data = nodes[(size_t)t].data;
    data.assign(base[(size_t)n].data);
    std::map<int, int> taken;
    for (size_t i = 0; i < k; i++)
        if (in_state(i, of, choice, &taken) && ops[i].node == n)
            apply_data(ops[i], &data);
    return 0;
}

// ---- paths ----

int host_cwd(char *out, size_t n)
{
    if (cwd.size() + 1 > n) {
        errno = ERANGE;
        return -1;
    }
    memcpy(out, cwd.c_str(), cwd.size() + 1);
    return 0;
}

// Paths here are POSIX paths on every host (posix/paths.cpp): one tree,
// names between slashes.

int host_real(const char *p, char *out, size_t n)
{
    return host_clean(p, out, n);
}

int host_find_entry(const char *dir, const char *name, char *out, size_t n)
{
    int d = find(dir);
    if (d < 0 || !nodes[(size_t)d].dir)
        return 0;
    const std::map<std::string, int> &m = nodes[(size_t)d].names;
    char spelt[HOST_PATH];
    if (dos_utf8(name, spelt, sizeof spelt) < 0)
        return 0;
    if (m.count(spelt)) {
        snprintf(out, n, "%s", spelt);
        return 1;
    }
    // the map is in byte order: the first match is the smallest
    for (const auto &e : m)
        if (host_match(e.first.c_str(), name)) {
            snprintf(out, n, "%s", e.first.c_str());
            return 1;
        }
    return 0;
}

// ---- files ----

int host_open_read(const char *p)
{
    return open_file(p, 0, EISDIR);
}

int host_open_write(const char *p)
{
    int h = open_file(p, 1, EISDIR);
    if (h >= 0 || errno != ENOENT)
        return h;
    return create(p);
}

int host_open_new(const char *p)
{
    if (find(p) >= 0) {
        errno = EEXIST;
        return -1;
    }
    return create(p);
}

int host_open_plain(const char *p, int wr)
{
    return open_file(p, wr, wr ? EISDIR : EINVAL);
}

int host_open_append(const char *p)
{
    int n = find(p);
    if (n < 0)
        return create(p);
    if (nodes[(size_t)n].dir) {
        errno = EINVAL;
        return -1;
    }
    int h = new_handle(n, 1);
    if (h >= 0)
        get(h)->off = (int64_t)nodes[(size_t)n].data.size();
    return h;
}

int64_t host_read(int h, void *buf, int64_t n)
{
    handle *k = get(h);
    if (!k)
        return -1;
    const std::string &d = nodes[(size_t)k->node].data;
    if (k->off >= (int64_t)d.size() || n <= 0)
        return 0;
    int64_t r = (int64_t)d.size() - k->off;
    if (r > n)
        r = n;
    memcpy(buf, d.data() + k->off, (size_t)r);
    k->off += r;
    return r;
}

namespace {

// Every byte of buf into the file open at k, at `at`: the count
// written, short only on a full disk (ENOSPC), 0 on a handle not open for
// writing (EBADF).
int64_t put(handle *k, const void *buf, int64_t n, int64_t at)
{
    if (!k->wr) {
        errno = EBADF;
        return 0;
    }
    if (n <= 0)
        return 0;
    std::string &d = nodes[(size_t)k->node].data;
    int64_t end = room_to((int64_t)d.size(), at + n);
    int err = 0;
    if (end < at + n) {
        // A full disk: what fits goes, the rest fails.
        n = end > at ? end - at : 0;
        err = ENOSPC;
    }
    if (n > 0) {
        log_op(MEM_WRITE, k->node, -1, std::string(), at,
               std::string((const char *)buf, (size_t)n));
        if ((int64_t)d.size() < at + n)
            d.resize((size_t)(at + n));
        d.replace((size_t)at, (size_t)n, (const char *)buf, (size_t)n);
    }
    if (err)
        errno = err;
    return n;
}

}  // namespace

int64_t host_write(int h, const void *buf, int64_t n)
{
    handle *k = get(h);
    if (!k)
        return -1;
    int64_t w = put(k, buf, n, k->off);
    k->off += w;
    return w;
}

// ---- images ----

int host_open_image(const char *p, int wr)
{
    int n = find(p);
    if (n < 0)
        return -1;
    if (nodes[(size_t)n].dir) {
        errno = EISDIR;
        return -1;
    }
    return new_handle(n, wr);
}

int64_t host_pread(int h, void *buf, int64_t n, int64_t off)
{
    handle *k = get(h);
    if (!k)
        return -1;
    const std::string &d = nodes[(size_t)k->node].data;
    if (off < 0) {
        errno = EINVAL;
        return -1;
    }
    if (off >= (int64_t)d.size() || n <= 0)
        return 0;
    int64_t r = (int64_t)d.size() - off;
    if (r > n)
        r = n;
    memcpy(buf, d.data() + off, (size_t)r);
    return r;
}

int64_t host_pwrite(int h, const void *buf, int64_t n, int64_t off)
{
    handle *k = get(h);
    if (!k)
        return -1;
    if (off < 0) {
        errno = EINVAL;
        return 0;
    }
    return put(k, buf, n, off);
}

int host_close(int h)
{
    handle *k = get(h);
    if (!k)
        return -1;
    k->node = -1;
    return 0;
}

int host_sync(int h)
{
    handle *k = get(h);
    if (!k)
        return -1;
    log_op(MEM_SYNC, k->node, -1, std::string(), 0);
    return 0;
}

int host_writeback(int h, int64_t, int64_t)
{
    return get(h) ? 0 : -1;
}

int64_t host_size(int h)
{
    handle *k = get(h);
    return k ? (int64_t)nodes[(size_t)k->node].data.size() : -1;
}

int host_plain(int h)
{
    return get(h) != nullptr;
}

int64_t host_kcopy(int, int, int64_t)
{
    errno = EXDEV;  // the copy goes by blocks, each one logged
    return -1;
}

// ---- names ----

int host_mkdir(const char *p)
{
    std::string name;
    int d = holder(p, &name);
    if (d < 0)
        return -1;
    if (nodes[(size_t)d].names.count(name)) {
        errno = EEXIST;
        return -1;
    }
    if (disk_size && used_room() + disk_block > disk_size) {
        errno = ENOSPC;
        return -1;
    }
    int n = new_node(true);
    set_name(d, name, n);
    log_op(MEM_MKDIR, n, d, name, 0);
    return 0;
}

int host_syncdir(const char *p)
{
    int n = find(p);
    if (n < 0)
        return -1;
    if (!nodes[(size_t)n].dir) {
        errno = ENOTDIR;
        return -1;
    }
    log_op(MEM_SYNCDIR, n, -1, std::string(), 0);
    return 0;
}

int host_remove(const char *p)
{
    if (!kept_name.empty() && kept_name == p) {
        errno = EPERM;
        return -1;
    }
    std::string name;
    int d, n = named(p, &d, &name);
    if (n < 0)
        return -1;
    if (nodes[(size_t)n].dir) {
        errno = EISDIR;
        return -1;
    }
    drop_name(d, name, n);
    return 0;
}

int host_same(const char *a, const char *b)
{
    int x = find(a), y = find(b);
    return x >= 0 && x == y;
}

int host_kind(const char *p)
{
    int n = find(p);
    if (n < 0)
        return HOST_NONE;
    return nodes[(size_t)n].dir ? HOST_DIR : HOST_FILE;
}

// Nothing in memory refuses writes or runs out of room.
int host_try_write(const char *p)
{
    if (host_kind(p) != HOST_FILE) {
        errno = host_kind(p) != HOST_NONE ? EINVAL : ENOENT;
        return -1;
    }
    return 0;
}

int host_try_replace(const char *p)
{
    if (host_kind(p) == HOST_NONE) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int host_room(const char *p, int64_t *avail, uint64_t *fs, int64_t *block)
{
    if (host_kind(p) == HOST_NONE) {
        errno = ENOENT;
        return -1;
    }
    *avail = disk_size ? disk_size - used_room() : (int64_t)1 << 50;
    if (*avail < 0)
        *avail = 0;
    *fs = 1;
    *block = disk_block;
    return 0;
}

int host_can_add(const char *p)
{
    return host_kind(p) == HOST_DIR;  // nothing in memory refuses writes
}

int host_rmdir(const char *p)
{
    std::string name;
    int d, n = named(p, &d, &name);
    if (n < 0)
        return -1;
    if (!nodes[(size_t)n].dir || !nodes[(size_t)n].names.empty()) {
        errno = nodes[(size_t)n].dir ? ENOTEMPTY : ENOTDIR;
        return -1;
    }
    drop_name(d, name, n);
    return 0;
}

int host_entries(const char *p)
{
    int n = find(p);
    if (n < 0 || !nodes[(size_t)n].dir)
        return -1;
    return (int)nodes[(size_t)n].names.size();
}

int host_entry(const char *p, long i, char *out, size_t n)
{
    int d = find(p);
    if (d < 0 || !nodes[(size_t)d].dir)
        return -1;
    long k = 0;
    for (const auto &e : nodes[(size_t)d].names)
        if (k++ == i)
            return snprintf(out, n, "%s", e.first.c_str()) < (int)n ? 1 : -1;
    return 0;
}

int host_dir(const char *p, char *out, size_t n)
{
    char full[HOST_PATH];
    if (!p || !*p) {
        errno = ENOENT;
        return -1;
    }
    if (p[0] == '/')
        snprintf(full, sizeof full, "%s", p);
    else
        snprintf(full, sizeof full, "%s/%s", cwd.c_str(), p);
    if (host_kind(full) != HOST_DIR) {
        errno = ENOTDIR;
        return -1;
    }
    return host_clean(full, out, n);
}

int host_open_beside(const char *p, char *out, size_t n)
{
    for (int i = 0;; i++) {
        if (snprintf(out, n, "%s" HOST_BESIDE "%d", p, i) >= (int)n) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int h = host_open_new(out);
        if (h >= 0 || errno != EEXIST)
            return h;
    }
}

int host_rename_over(const char *from, const char *to)
{
    std::string fname, tname;
    int fd, n = named(from, &fd, &fname);
    if (n < 0)
        return -1;
    int td = holder(to, &tname);
    if (td < 0)
        return -1;
    if (td != fd) {
        errno = EXDEV;
        return -1;
    }
    auto it = nodes[(size_t)td].names.find(tname);
    if (it != nodes[(size_t)td].names.end() && nodes[(size_t)it->second].dir) {
        errno = EISDIR;
        return -1;
    }
    // In the log the new name is one step of its own, so a cut leaves
    // either the old file or the new one under it.
    set_name(td, tname, n);
    log_op(MEM_RENAME, n, td, tname, 0);
    drop_name(fd, fname, n);
    return 0;
}

// ---- locks ----

int host_open_lock(const char *p, int)
{
    int n = find(p);
    if (n < 0)
        return -1;
    if (nodes[(size_t)n].dir) {
        errno = EISDIR;
        return -1;
    }
    return new_handle(n, 0);
}

int host_trylock(int h)
{
    handle *k = get(h);
    if (!k)
        return -1;
    if (no_locks) {
        errno = ENOLCK;
        return -1;
    }
    for (const handle &o : handles)
        if (&o != k && o.node == k->node && (o.locked & 1))
            return 1;
    k->locked |= 1;
    return 0;
}

int host_lock_image(int h)
{
    handle *k = get(h);
    if (!k)
        return -1;
    if (no_locks) {
        errno = ENOLCK;
        return -1;
    }
    if (k->node == foreign_node)
        return 1;
    for (const handle &o : handles)
        if (&o != k && o.node == k->node && (o.locked & 2))
            return 1;
    k->locked |= 2;
    return 0;
}

void mem_sectors(const char *p)
{
    int n = find(p);
    if (n >= 0)
        sector_nodes.insert(n);
}

void mem_image_held(const char *p)
{
    foreign_node = p ? find(p) : -1;
}

void host_unlock(int h)
{
    if (handle *k = get(h))
        k->locked = 0;
}

int host_is(int h, const char *p)
{
    handle *k = get(h);
    if (!k)
        return -1;
    return find(p) == k->node;
}

int host_rename_new(const char *from, const char *to)
{
    std::string fname, tname;
    int fd, n = named(from, &fd, &fname);
    if (n < 0)
        return -1;
    int td = holder(to, &tname);
    if (td < 0)
        return -1;
    if (td != fd) {
        errno = EXDEV;
        return -1;
    }
    if (nodes[(size_t)td].names.count(tname)) {
        errno = EEXIST;
        return -1;
    }
    // The new name and the old one's going are two changes of the
    // directory, each on the disk or not until it is synced.
    set_name(td, tname, n);
    log_op(MEM_RENAME, n, td, tname, 0);
    drop_name(fd, fname, n);
    return 0;
}

// Nobody else runs on the files in memory: no wait is ever needed.
void host_nap(int) {}

long host_pid()
{
    return MEM_PID;
}

int host_machine(char *out, size_t n)
{
    return snprintf(out, n, "twin") < (int)n ? 0 : -1;
}

int host_alive(long pid)
{
    return pid == MEM_PID || pid == live_pid ? 1 : 0;
}
