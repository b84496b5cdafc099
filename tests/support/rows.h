// The installer's text window as the tests read it: rows 3 to 23 and
// columns 4 to 79 of the 80x25 screen, a row without its trailing blanks.
// The win_ calls and screen_rows read the headless screen as it stands
// now (only they need the headless backend); shot_line reads a screen kept
// as its 25 rows.
#ifndef TESTS_SUPPORT_ROWS_H
#define TESTS_SUPPORT_ROWS_H

#include <string>
#include <vector>

enum { WIN_TOP = 3, WIN_LEFT = 4, WIN_ROWS = 21, WIN_WIDTH = 76 };

inline std::string rtrim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Window row n (from 1) of a screen kept as its rows, screen row 1 first.
inline std::string shot_line(const std::vector<std::string> &screen, int n)
{
    return rtrim(screen[n + WIN_TOP - 2].substr(WIN_LEFT - 1, WIN_WIDTH));
}

std::string win_line(int n);
std::string win_lines(int from, int to);  // run together, as a text that wrapped
int win_find(const std::string &text);    // the first row that holds text, or 0
std::vector<std::string> screen_rows();   // the whole screen, 25 rows of 80

#endif
