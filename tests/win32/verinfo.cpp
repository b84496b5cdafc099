// What Windows reads from tovset.exe as a program file: its version
// resource (through GetFileVersionInfoW, as the file's properties show
// it), its manifest, and the Windows version its header asks for.
// Usage: verinfo TOVSET.EXE VERSION; status 0 when all is as it should be,
// else 1 with what is wrong on standard output.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

int bad = 0;

void check(bool ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        bad = 1;
}

// A string of the version resource's US English, Unicode block.
bool string_is(void *info, const wchar_t *name, const wchar_t *want)
{
    wchar_t key[80];
    _snwprintf(key, 80, L"\\StringFileInfo\\040904B0\\%ls", name);
    key[79] = 0;
    void *v = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(info, key, &v, &n) || !v)
        return false;
    return wcscmp((const wchar_t *)v, want) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: verinfo TOVSET.EXE VERSION\n");
        return 2;
    }
    wchar_t exe[1024], ver[64];
    MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, exe, 1024);
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, ver, 64);
    unsigned major = 0, minor = 0;
    sscanf(argv[2], "%u.%u", &major, &minor);

    DWORD zero = 0, size = GetFileVersionInfoSizeW(exe, &zero);
    check(size > 0, "a version resource");
    if (size > 0) {
        void *info = malloc(size);
        check(GetFileVersionInfoW(exe, 0, size, info), "GetFileVersionInfoW reads it");
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT n = 0;
        check(VerQueryValueW(info, L"\\", (void **)&fixed, &n) && fixed &&
                  fixed->dwFileVersionMS == (DWORD)MAKELONG(minor, major) &&
                  fixed->dwProductVersionMS == (DWORD)MAKELONG(minor, major),
              "file and product version from the project's");
        check(string_is(info, L"FileVersion", ver), "FileVersion");
        check(string_is(info, L"ProductVersion", ver), "ProductVersion");
        check(string_is(info, L"ProductName", L"TOVIK"), "ProductName");
        check(string_is(info, L"OriginalFilename", L"tovset.exe"), "OriginalFilename");
        free(info);
    }

    HMODULE m = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    check(m != nullptr, "the file loads as data");
    if (m) {
        HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        const char *text = r ? (const char *)LockResource(LoadResource(m, r)) : nullptr;
        DWORD len = r ? SizeofResource(m, r) : 0;
        char man[8192] = "";
        if (text && len < sizeof man)
            memcpy(man, text, len);
        check(strstr(man, "level=\"asInvoker\"") != nullptr, "manifest: asInvoker");
        check(strstr(man, "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != nullptr,
              "manifest: Windows 10 and 11 supported");
        check(strstr(man, ">true</longPathAware>") != nullptr, "manifest: longPathAware");
        check(strstr(man, ">UTF-8</activeCodePage>") != nullptr, "manifest: UTF-8 code page");
        FreeLibrary(m);
    }

    // The header, read from the file itself.
    FILE *f = _wfopen(exe, L"rb");
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS64 nt;
    bool read = f && fread(&dos, sizeof dos, 1, f) == 1 && fseek(f, dos.e_lfanew, SEEK_SET) == 0 &&
                fread(&nt, sizeof nt, 1, f) == 1;
    if (f)
        fclose(f);
    check(read && nt.OptionalHeader.MajorSubsystemVersion == 6 &&
              nt.OptionalHeader.MinorSubsystemVersion == 0 &&
              nt.OptionalHeader.MajorOperatingSystemVersion == 6,
          "the header asks for Windows Vista (6.0)");
    return bad;
}
