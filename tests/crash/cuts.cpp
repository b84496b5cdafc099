/*
 * Walks the logged operations, turns the open units at each cut into choices, and hands these to a
 * check until one reports a fault. each_cut sits on each_choice and builds the state's files for
 * its check. Separately, rows_watch gathers screen rows during the run, indexed by the same
 * operation numbers.
 */
#include "tests/crash/cuts.h"

#include <stdio.h>

#include <random>

#include "platform/headless/headless.h"
#include "platform/memfs/memfs.h"

std::vector<std::set<std::string>> done_rows;

namespace {

// Grows until rows_clear, so a row that has since left the screen still counts at later
// operations.
std::set<std::string> seen;

// The choices of one cut: the whole odometer over `ranges`, or the sample.
std::vector<std::vector<int>> choices_of(const std::vector<int> &ranges, bool whole,
                                         std::mt19937 *rnd)
{
    std::vector<std::vector<int>> out;
    const size_t n = ranges.size();
    if (whole) {
        // The first unit turns fastest: ranges {2, 3} give 00, 10, 01, 11, 02, 12. With no open
        // units the one empty choice is still returned, so such a cut is judged too.
        std::vector<int> c(n, 0);
        for (;;) {
            out.push_back(c);
            size_t i = 0;
            for (; i < n; i++) {
                if (++c[i] < ranges[i])
                    break;
                c[i] = 0;
            }
            if (i == n)
                return out;
        }
    }
    // A unit lost is its choice's least value, kept its greatest.
    auto value = [&](size_t i, int keep) { return keep ? ranges[i] - 1 : 0; };
    // Index n stands for no unit, so i = j = n leaves all units alike, and j = n changes unit i
    // alone. For 13 units each pass gives 14 * 15 / 2 = 105 choices, some of them repeated.
    for (int keep = 0; keep < 2; keep++)
        for (size_t i = 0; i <= n; i++)
            for (size_t j = i; j <= n; j++) {
                std::vector<int> c(n);
                for (size_t u = 0; u < n; u++)
                    c[u] = value(u, 1 - keep);
                if (i < n)
                    c[i] = value(i, keep);
                if (j < n)
                    c[j] = value(j, keep);
                out.push_back(c);
            }
    for (int s = 0; s < 256; s++) {
        std::vector<int> c(n);
        for (size_t i = 0; i < n; i++)
            c[i] = (int)((*rnd)() % (unsigned)ranges[i]);
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string
each_choice(const std::function<std::string(size_t k, const std::vector<int> &choice)> &check,
            cut_figures *fig, size_t whole_up_to)
{
    const std::vector<mem_op> &log = mem_log();
    // A fixed seed makes a run over the same log draw the same samples, so a fault can be
    // repeated.
    std::mt19937 rnd(26);
    // The last k, log.size(), is the cut after the whole log; an empty log still has that one
    // point.
    for (size_t k = 0; k <= log.size(); k++) {
        const std::vector<int> ranges = mem_crash_ranges(k);
        fig->points++;
        if (ranges.size() > fig->most)
            fig->most = ranges.size();
        const bool whole = ranges.size() <= whole_up_to;
        fig->sampled += !whole;
        for (const std::vector<int> &c : choices_of(ranges, whole, &rnd)) {
            fig->states++;
            std::string bad = check(k, c);
            if (!bad.empty())
                return bad + "; cut before operation " + std::to_string(k) + " of " +
                       std::to_string(log.size());
        }
    }
    return "";
}

std::string each_cut(const std::function<std::string(size_t k, const cut_image &)> &check,
                     cut_figures *fig, size_t whole_up_to)
{
    cut_image last;
    std::string bad = each_choice(
        [&](size_t k, const std::vector<int> &c) {
            const cut_image img = mem_crash_image(k, c);
            std::string b = check(k, img);
            if (!b.empty())
                last = img;
            return b;
        },
        fig, whole_up_to);
    // each_choice stops at the first fault, so last holds the files of the very state that bad
    // describes.
    return bad.empty() ? bad : bad + ", files:\n" + print_state(last);
}

std::string cut_lower(std::string s)
{
    for (char &ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    return s;
}

std::string print_state(const cut_image &img)
{
    std::string s;
    for (const auto &f : img)
        s += "  " + f.first + ": " + std::to_string(f.second.size()) + " bytes\n";
    return s;
}

std::string long_text(const char *first, int lines)
{
    std::string s = first;
    for (int i = 0; i < lines; i++) {
        char line[80];
        snprintf(line, sizeof line, "REM drawing station %06d, plotter on LPT1\r\n", i);
        s += line;
    }
    return s;
}

void rows_clear()
{
    done_rows.clear();
    seen.clear();
}

void rows_watch(size_t op)
{
    for (int r = 1; r <= 25; r++) {
        std::string row = hl_text(r);
        // On a blank row the search gives npos, and npos + 1 wraps to 0, which empties the row.
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.find("...Completed.") != std::string::npos)
            seen.insert(row.substr(row.find_first_not_of(' ')));
    }
    // Operations must come in rising order: a smaller op would cut off later entries, and a
    // skipped one leaves an empty set.
    done_rows.resize(op + 1);
    done_rows[op] = seen;
}
