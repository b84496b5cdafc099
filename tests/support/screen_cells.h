// The whole text screen in a file, laid out as the PC kept it in video
// memory: 25 rows of 80 cells, row after row, each its character (code
// page 437) and then its colour attribute; then the cursor's row and
// column (from 1), a byte each. scripts/screenshots draws such a file.
#ifndef TESTS_SCREEN_CELLS_H
#define TESTS_SCREEN_CELLS_H

bool write_cells(const char *path);  // false when the file cannot be written
bool screen_blank();                 // nothing but spaces on the screen

#endif
