/*
 * Models text reading and writing on whole strings, and makes test data from seeded generators.
 * text_lines splits what text_read gives, so both follow the same rules for line ends and Ctrl-Z.
 */
#include "tests/support/textmodel.h"

std::string text_read(const std::string &raw)
{
    std::string s;
    // Only a CR right before LF is dropped: CR CR LF gives CR and a newline.
    for (size_t i = 0; i < raw.size() && raw[i] != 0x1a; i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            s += raw[i];
    return s;
}

std::vector<std::string> text_lines(const std::string &raw)
{
    std::string text = text_read(raw);
    std::vector<std::string> lines;
    size_t at = 0;
    // An empty line between two newlines is kept, but a final newline starts no further line:
    // "a\n\nb" gives three lines, "a\n" one.
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string text_stored(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\r\n";
    return s;
}

std::string noise(size_t n, unsigned seed)
{
    std::minstd_rand rng(seed);
    std::string s(n, 0);
    for (char &c : s)
        c = (char)(rng() >> 8);
    return s;
}

std::string random_text(size_t n, const std::string &among, std::minstd_rand *rng)
{
    // CR LF stands twice, so it is drawn two times in four.
    static const char *const ends[] = {"\r\n", "\n", "\r\r\n", "\r\n"};
    std::string raw;
    while (raw.size() < n) {
        unsigned r = (*rng)();
        if (r % 7 == 0) {
            raw += among;
        } else {
            // The order of the draws is part of the result: one more or one fewer changes all the
            // text after it for the same seed.
            size_t len = r % 11 == 0 ? (*rng)() % 300000 : (*rng)() % 200;
            for (size_t i = 0; i < len; i++) {
                char c = (char)(' ' + (*rng)() % 95);
                raw += (*rng)() % 50 ? c : '\r';
            }
        }
        raw += ends[(*rng)() % 4];
    }
    return raw;
}
