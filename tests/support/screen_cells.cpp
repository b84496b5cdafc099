/*
 * Saves the headless screen and its cursor as raw bytes, and tells whether any character is
 * showing.
 */
#include "tests/support/screen_cells.h"

#include <stdio.h>

#include "platform/screen/textscr.h"

bool write_cells(const char *path)
{
    // For 25 rows of 80 this is 4002 bytes: cell i at 2i and 2i + 1, the cursor in the last two.
    unsigned char bytes[scr::SCREEN_ROWS * scr::SCREEN_COLS * 2 + 2];
    const scr::cell *cells = scr::scr_cells();
    for (int i = 0; i < scr::SCREEN_ROWS * scr::SCREEN_COLS; i++) {
        bytes[2 * i] = cells[i].ch;
        bytes[2 * i + 1] = cells[i].attr;
    }
    int row, col;
    scr::scr_cursor(&row, &col);
    bytes[sizeof bytes - 2] = (unsigned char)row;
    bytes[sizeof bytes - 1] = (unsigned char)col;

    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    // fclose stands first so that the file is closed even after a short write, and an error in
    // flushing counts as failure.
    return fclose(f) == 0 && ok;
}

bool screen_blank()
{
    const scr::cell *cells = scr::scr_cells();
    // A zero character counts as blank too; colours are not looked at.
    for (int i = 0; i < scr::SCREEN_ROWS * scr::SCREEN_COLS; i++)
        if (cells[i].ch != ' ' && cells[i].ch != 0)
            return false;
    return true;
}
