// Test helper: attaches to the console of the running program of the given
// name and writes its active screen buffer to standard output, one line a
// row: the characters in UTF-8, then a tab and each cell's attribute as two
// hex digits. What a terminal shows of the console's colours is not to be
// trusted; the cells themselves are. Status 1 when there is no such
// program or its console cannot be had.
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <tlhelp32.h>

static DWORD find(const char *name)
{
    HANDLE s = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (s == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    DWORD pid = 0;
    for (BOOL ok = Process32First(s, &e); ok; ok = Process32Next(s, &e))
        if (_stricmp(e.szExeFile, name) == 0)
            pid = e.th32ProcessID;
    CloseHandle(s);
    return pid;
}

int main(int argc, char **argv)
{
    DWORD pid = argc > 1 ? find(argv[1]) : 0;
    if (!pid) {
        fprintf(stderr, "condump: no program %s\n", argc > 1 ? argv[1] : "(none given)");
        return 1;
    }
    FreeConsole();
    if (!AttachConsole(pid)) {
        fprintf(stderr, "condump: cannot attach to the console of %lu\n", (unsigned long)pid);
        return 1;
    }
    HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    static CHAR_INFO cells[25 * 80];
    COORD size = {80, 25}, at = {0, 0};
    SMALL_RECT r = {0, 0, 79, 24};
    if (h == INVALID_HANDLE_VALUE || !ReadConsoleOutputW(h, cells, size, at, &r)) {
        fprintf(stderr, "condump: cannot read the screen buffer\n");
        return 1;
    }
    for (int row = 0; row < 25; row++) {
        char line[80 * 4 + 1 + 80 * 2 + 2];
        int n = 0;
        for (int c = 0; c < 80; c++) {
            WCHAR w = cells[row * 80 + c].Char.UnicodeChar;
            n += WideCharToMultiByte(CP_UTF8, 0, &w, 1, line + n, 4, nullptr, nullptr);
        }
        line[n++] = '\t';
        for (int c = 0; c < 80; c++)
            n += snprintf(line + n, sizeof line - n, "%02x", cells[row * 80 + c].Attributes & 0xff);
        line[n++] = '\n';
        fwrite(line, 1, n, stdout);
    }
    return 0;
}
