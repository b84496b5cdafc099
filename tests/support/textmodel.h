// A plain model of DOS text files, a byte at a time, for the tests to hold
// the layer's block-wise reads and writes against: reading takes CR LF as
// one newline (a lone CR is a character) and stops at the first Ctrl-Z;
// writing ends each line with CR LF. And seeded random bytes and texts,
// the same on every run and machine (std::minstd_rand is fully specified).
#ifndef TESTS_SUPPORT_TEXTMODEL_H
#define TESTS_SUPPORT_TEXTMODEL_H

#include <stddef.h>

#include <random>
#include <string>
#include <vector>

// What reading the bytes as text gives.
std::string text_read(const std::string &raw);

// The lines of the bytes read as text, without their newlines; a last line
// without one counts when it holds anything.
std::vector<std::string> text_lines(const std::string &raw);

// The lines as stored, each followed by CR LF.
std::string text_stored(const std::vector<std::string> &lines);

// n bytes of every value, CR, LF, Ctrl-Z and NUL among them.
std::string noise(size_t n, unsigned seed);

// Printable lines of random lengths (now and then a very long one), with
// lone CRs inside and every kind of line end, the line `among` scattered
// between them, until the text holds at least n bytes.
std::string random_text(size_t n, const std::string &among, std::minstd_rand *rng);

#endif
