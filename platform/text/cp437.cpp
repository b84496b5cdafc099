// The code page 437 tables: one row of the PC's character chart a line.
#include "platform/text/cp437.h"

#include "platform/text/utf8.h"

// Laid out as the chart is, eight codes a line: not reflowed.
// clang-format off
const unsigned short cp437_uni[256] = {
    // 0x00: the control codes show as the pictures the PC drew for them
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20 to 0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80: accented letters and currency
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// What a terminal without Unicode shows instead: letters without their
// accents, boxes of + - | =, shades and blocks as #.
const char cp437_ascii[257] = " oo*****#o#mf***"
                              "><|!PS-|^v><L-^v"
                              " !\"#$%&'()*+,-./0123456789:;<=>?"
                              "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                              "`abcdefghijklmnopqrstuvwxyz{|}~^"
                              "CueaaaaceeeiiiAA"
                              "EaAooouuyOUcLYPf"
                              "aiounNao?--24!<>"
                              "###|++++++|+++++"
                              "++++-+++++++=+++"
                              "+++++++++++#####"
                              "aBGpSsutFTOd8oen"
                              "=+><||/~o..vn2# ";

namespace {

// Other code points that people type for the same letters: the Greek beta
// and mu for the German sharp s and the micro sign, the ohm sign for omega.
const struct {
    unsigned short uni;
    unsigned char code;
} alias[] = {
    {0x03B2, 0xE1},
    {0x03BC, 0xE6},
    {0x2126, 0xEA},
};

}  // namespace

namespace {

// The upper half of the page in the order of its code points, for the way
// back: every character of every host name DOS reads is looked up, and a
// walk along the chart took a hundred steps for a box or a Greek letter.
struct by_uni {
    unsigned short uni[128];
    unsigned char code[128];
};

by_uni sorted_upper()
{
    by_uni t;
    for (int i = 0; i < 128; i++) {
        unsigned short u = cp437_uni[128 + i];
        int j = i;
        for (; j > 0 && t.uni[j - 1] > u; j--) {
            t.uni[j] = t.uni[j - 1];
            t.code[j] = t.code[j - 1];
        }
        t.uni[j] = u;
        t.code[j] = (unsigned char)(128 + i);
    }
    return t;
}

}  // namespace

int cp437_code(unsigned long u)
{
    if (u < 128)
        return (int)u;
    static const by_uni t = sorted_upper();
    int lo = 0, hi = 128;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (t.uni[mid] < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < 128 && t.uni[lo] == u ? t.code[lo] : -1;
}

int cp437_from_uni(unsigned long u)
{
    int c = cp437_code(u);
    if (c >= 0)
        return c;
    for (const auto &a : alias)
        if (a.uni == u)
            return a.code;
    return -1;
}

int cp437_utf8(unsigned char c, char *out)
{
    int k = utf8_put(c < 0x80 ? c : cp437_uni[c], out);
    out[k] = 0;
    return k;
}

namespace {

// The small letters beyond ASCII that DOS put in capitals with their
// accent kept, as the code page has those capitals too. DOS took the
// accent off the others (a grave became A); a name keeps them here, so
// that it stays the name the user typed.
const unsigned char small_capital[][2] = {
    {0x81, 0x9A},  // u umlaut
    {0x82, 0x90},  // e acute
    {0x84, 0x8E},  // a umlaut
    {0x86, 0x8F},  // a ring
    {0x87, 0x80},  // c cedilla
    {0x91, 0x92},  // ae
    {0x94, 0x99},  // o umlaut
    {0xA4, 0xA5},  // n tilde
};

}  // namespace

unsigned char cp437_upper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 'a' + 'A');
    for (const auto &p : small_capital)
        if (p[0] == c)
            return p[1];
    return c;
}
