/*
 * Reads the headless screen as text, with win_line and win_find both resting on win_lines.
 */
#include "tests/support/rows.h"

#include "platform/headless/headless.h"

std::string win_line(int n)
{
    return win_lines(n, n);
}

std::string win_lines(int from, int to)
{
    std::string s;
    // Window row 1 is screen row 1 + 3 - 1 = 3. Rows are joined at full width, so only the last
    // one's trailing blanks go.
    for (int r = from; r <= to; r++)
        s += hl_text(r + WIN_TOP - 1, WIN_LEFT, WIN_WIDTH);
    return rtrim(s);
}

int win_find(const std::string &text)
{
    for (int r = 1; r <= WIN_ROWS; r++)
        if (win_line(r).find(text) != std::string::npos)
            return r;
    return 0;
}

std::vector<std::string> screen_rows()
{
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; r++)
        rows.push_back(hl_text(r));
    return rows;
}
