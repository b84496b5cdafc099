// The console backend against the console itself: cells read back with
// ReadConsoleOutputW from the active screen buffer, keys fed with
// WriteConsoleInputW (which the console gives back exactly as written).
// The backend takes the console once a process, as the installer does, so
// each test needs a process of its own: ctest runs them so.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/console.h"
#include "platform/screen/textscr.h"

namespace {

HANDLE conout()
{
    // Always the active screen buffer, whichever that is.
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE conin()
{
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The backend takes the console through the standard handles; the test
// runner may have them on files, so they are pointed at the console.
struct console {
    HANDLE out, in;
    console()
    {
        out = conout();
        in = conin();
        SetStdHandle(STD_OUTPUT_HANDLE, out);
        SetStdHandle(STD_INPUT_HANDLE, in);
        FlushConsoleInputBuffer(in);
        con_open();
    }
    ~console()
    {
        con_restore();
        CloseHandle(in);
        CloseHandle(out);
    }
};

CHAR_INFO cell_at(int row, int col)  // screen row and column from 1
{
    HANDLE h = conout();
    CHAR_INFO c = {};
    COORD size = {1, 1}, at = {0, 0};
    SMALL_RECT r = {(SHORT)(col - 1), (SHORT)(row - 1), (SHORT)(col - 1), (SHORT)(row - 1)};
    EXPECT_TRUE(ReadConsoleOutputW(h, &c, size, at, &r));
    CloseHandle(h);
    return c;
}

INPUT_RECORD key(WORD vk, WORD scan, WCHAR ch, DWORD state = 0, BOOL down = TRUE)
{
    INPUT_RECORD r = {};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = scan;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}

void feed(HANDLE in, const INPUT_RECORD &r)
{
    DWORD n = 0;
    ASSERT_TRUE(WriteConsoleInputW(in, &r, 1, &n));
    ASSERT_EQ(n, 1u);
}

}  // namespace

TEST(console, cells_are_glyphs_and_pc_attributes)
{
    console c;
    scr::_settextposition(3, 5);
    scr::_settextcolor(14);
    scr::_setbkcolor(4);
    scr::_outtext("A\xb0\xdb\x81");  // letter, shade, block, u umlaut
    con_update();

    const WCHAR glyphs[] = {L'A', 0x2591, 0x2588, 0x00FC};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        CHAR_INFO ci = cell_at(3, 5 + i);
        EXPECT_EQ(ci.Char.UnicodeChar, glyphs[i]);
        EXPECT_EQ(ci.Attributes & 0xff, 0x4e);  // yellow on red, as the PC had it
    }
    EXPECT_EQ(cell_at(3, 9).Attributes & 0xff, 0x07);  // the rest as cleared
}

TEST(console, keys_become_pc_key_codes)
{
    const struct {
        const char *name;
        INPUT_RECORD in;
        int codes[2];
    } cases[] = {
        {"a letter", key('A', 0x1e, L'a'), {'a', -9}},
        {"a code page 437 letter", key(0, 0, 0x00E9), {0x82, -9}},
        {"Escape by its virtual key, no character", key(VK_ESCAPE, 1, 0), {27, -9}},
        {"Enter", key(VK_RETURN, 0x1c, L'\r'), {13, -9}},
        {"F1", key(VK_F1, 0x3b, 0), {0, 59}},
        {"F11 by its virtual key", key(VK_F11, 0x57, 0), {0, 133}},
        {"F12 by its scan code alone", key(0, 0x58, 0), {0, 134}},
        {"Home", key(VK_HOME, 0x47, 0), {0, 71}},
        {"Shift-Tab", key(VK_TAB, 0x0f, L'\t', SHIFT_PRESSED), {0, 15}},
        {"Alt-X", key('X', 0x2d, L'x', LEFT_ALT_PRESSED), {0, 45}},
        {"Alt-1", key('1', 0x02, L'1', LEFT_ALT_PRESSED), {0, 120}},
        {"AltGr makes a character",
         key('Q', 0x10, L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED),
         {'@', -9}},
    };
    console c;
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        feed(c.in, k.in);
        feed(c.in, key('A', 0x1e, L'a', 0, FALSE));  // a release means nothing
        EXPECT_EQ(con_getkey(), k.codes[0]);
        if (k.codes[1] != -9) {
            EXPECT_EQ(con_getkey(), k.codes[1]);
        }
    }
}

TEST(console, a_character_outside_code_page_437_is_refused)
{
    console c;
    feed(c.in, key(0, 0, 0x4E00));  // a CJK character: beeped, not delivered
    feed(c.in, key(0, 0, 0x20AC));  // nor the euro sign
    feed(c.in, key('B', 0x30, L'b'));
    EXPECT_EQ(con_getkey(), 'b');
}

TEST(console, ctrl_c_and_ctrl_break_as_keys_are_the_break)
{
    console c;
    feed(c.in, key('C', 0x2e, 3, LEFT_CTRL_PRESSED));
    EXPECT_EQ(con_getkey(), CON_BREAK);
    feed(c.in, key(VK_CANCEL, 0x46, 0, LEFT_CTRL_PRESSED));
    EXPECT_EQ(con_getkey(), CON_BREAK);
}

TEST(console, during_the_file_work_a_ctrl_c_is_found_and_other_keys_wait)
{
    // Keys typed while files are written: a plain one stays as type-ahead
    // for the next read, and a Ctrl-C among them is the break at the next
    // safe point.
    console c;
    con_defer(1);
    EXPECT_EQ(con_break(), 0);
    feed(c.in, key('Q', 0x10, L'q'));
    EXPECT_EQ(con_break(), 0);
    EXPECT_EQ(con_getkey(), 'q');
    feed(c.in, key('W', 0x11, L'w'));
    feed(c.in, key('C', 0x2e, 3, LEFT_CTRL_PRESSED));
    EXPECT_EQ(con_break(), 130);
    EXPECT_EQ(con_getkey(), 'w');
    con_restore();
}

TEST(console, a_size_event_is_taken_and_keys_go_on)
{
    console c;
    INPUT_RECORD r = {};
    r.EventType = WINDOW_BUFFER_SIZE_EVENT;
    r.Event.WindowBufferSizeEvent.dwSize = {80, 25};
    feed(c.in, r);
    feed(c.in, key('Z', 0x2c, L'z'));
    EXPECT_EQ(con_getkey(), 'z');
    EXPECT_EQ(cell_at(1, 1).Attributes & 0xff, 0x07);  // the screen still ours, drawn
}

TEST(console, the_users_screen_buffer_is_active_again_at_the_end)
{
    // A mark in the user's buffer: while the backend has the console, the
    // active buffer is another one; once it gives it back, the mark shows.
    HANDLE user = conout();
    DWORD n;
    COORD at = {0, 0};
    ASSERT_TRUE(WriteConsoleOutputCharacterW(user, L"M", 1, at, &n));
    {
        console c;
        scr::_settextposition(1, 1);
        scr::_outtext("X");
        con_update();
        EXPECT_EQ(cell_at(1, 1).Char.UnicodeChar, L'X');
        con_restore();
        EXPECT_EQ(cell_at(1, 1).Char.UnicodeChar, L'M');
        con_restore();  // twice is harmless
        EXPECT_EQ(cell_at(1, 1).Char.UnicodeChar, L'M');
        EXPECT_EQ(con_getkey(), CON_EOF);  // nothing more once given back
    }
    CloseHandle(user);
}

// The input mode while the backend has the console, and after: a click
// in Quick Edit starts a selection, which holds every write of the run
// until it ends, so Quick Edit is off; insert mode stays as the user has
// it, and the user's mode comes back as it was. The backend takes the
// console once a process, so each user's mode is a test of its own.
namespace {

void quick_edit_off_then_back(DWORD user)
{
    const DWORD line = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    HANDLE in = conin();
    ASSERT_TRUE(SetConsoleMode(in, user | line));
    DWORD m = 0;
    {
        console c;
        ASSERT_TRUE(GetConsoleMode(in, &m));
        EXPECT_EQ(m & ENABLE_QUICK_EDIT_MODE, 0u);
        EXPECT_NE(m & ENABLE_EXTENDED_FLAGS, 0u);  // without it the console keeps Quick Edit
        EXPECT_EQ(m & ENABLE_INSERT_MODE, user & ENABLE_INSERT_MODE);
        EXPECT_EQ(m & line, 0u);
        con_restore();
        ASSERT_TRUE(GetConsoleMode(in, &m));
        EXPECT_EQ(m, user | line);
    }
    CloseHandle(in);
}

}  // namespace

TEST(console, quick_edit_off_while_the_run_has_the_console_insert_mode_kept)
{
    quick_edit_off_then_back(ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
}

TEST(console, quick_edit_off_while_the_run_has_the_console_insert_mode_off_kept)
{
    quick_edit_off_then_back(ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE);
}

TEST(console, a_run_of_lines_on_the_console_turns_quick_edit_off_until_the_end)
{
    // The lines of a run without the screen stop while a selection stands
    // in the console they go to; on a file they do not, and the console's
    // mode is left alone.
    const DWORD user = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                       ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
    HANDLE in = conin(), out = conout();
    ASSERT_TRUE(SetConsoleMode(in, user));
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, nul);
    SetStdHandle(STD_ERROR_HANDLE, nul);
    con_plain();
    DWORD m = 0;
    ASSERT_TRUE(GetConsoleMode(in, &m));
    EXPECT_EQ(m, user) << "lines on a file";

    SetStdHandle(STD_ERROR_HANDLE, out);  // errors on the console, the rest on a file
    con_plain();
    ASSERT_TRUE(GetConsoleMode(in, &m));
    EXPECT_EQ(m, user & ~(DWORD)ENABLE_QUICK_EDIT_MODE);
    con_restore();
    ASSERT_TRUE(GetConsoleMode(in, &m));
    EXPECT_EQ(m, user);
    CloseHandle(nul);
    CloseHandle(in);
    CloseHandle(out);
}
