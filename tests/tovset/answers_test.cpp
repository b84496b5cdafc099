// The answers file: which lines it takes and how it refuses the others,
// and what an interactive run saves in it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tovset/answers.h"

namespace {

// The messages of one parse, and its answers.
std::string parse(const std::string &text, answer_file *af, int *bad = nullptr)
{
    // Standard error is captured around the one call, so a test can compare every message of the
    // parse as a whole string. A capture has to be ended before another can begin, which is why
    // the start and the fetch below stay paired in this helper.
    testing::internal::CaptureStderr();
    // The text goes in with its length, and "a.txt" is the name that the expected messages begin
    // with.
    int n = answers_parse("a.txt", text.data(), text.size(), af);
    if (bad)
        *bad = n;
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// Each text holds one answer, which must come out without a message, under its own key and with
// its line number.
TEST(answers, good_lines)
{
    // Two bytes in UTF-8, but the single byte 0x82 in code page 437, in which the values are kept.
    const std::string e_acute = "\xc3\xa9";
    const struct {
        std::string text;
        int key;
        std::string value;  // in code page 437
        int line;
    } cases[] = {
        {"drive = D", AK_DRIVE, "D", 1},
        {"drive=d:", AK_DRIVE, "d:", 1},
        {"  \t directory \t=  \\TOVIK\\A  ", AK_DIRECTORY, "\\TOVIK\\A", 1},
        {"# a comment\n\n   \nct_name = ctx", AK_CT_NAME, "ctx", 4},
        {"tk_name = TK\r\n", AK_TK_NAME, "TK", 1},
        {"autoexec = No", AK_AUTOEXEC, "No", 1},
        {"acadlsp = Y", AK_ACADLSP, "Y", 1},
        {"create = yes", AK_CREATE, "yes", 1},
        {"autoexec_dir = C:\\DOS # not a comment", AK_AUTOEXEC_DIR, "C:\\DOS # not a comment", 1},
        {"acadlsp_dir = a=b", AK_ACADLSP_DIR, "a=b", 1},
        // Enter at the question: its default.
        {"directory =", AK_DIRECTORY, "", 1},
        // UTF-8, as editors write it, and the mark some put before it.
        {"directory = \\NEW" + e_acute, AK_DIRECTORY, "\\NEW\x82", 1},
        {"\xef\xbb\xbf"
         "drive = D",
         AK_DRIVE, "D", 1},
        // A value's length counts characters, not bytes.
        {"ct_name = " + std::string(199, 'a') + e_acute, AK_CT_NAME, std::string(199, 'a') + "\x82",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        answer_file af;
        // Starts at a count no parse returns, so the 0 expected below must have come from the
        // call.
        int bad = -1;
        EXPECT_EQ(parse(c.text, &af, &bad), "");
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(af.value[c.key], c.value);
        EXPECT_EQ(af.line[c.key], c.line);
        for (int k = 0; k < ANSWER_KEYS; k++)
            if (k != c.key) {
                EXPECT_EQ(af.line[k], 0) << answer_key[k];
            }
    }
}

TEST(answers, an_empty_file_answers_nothing)
{
    answer_file af;
    int bad = -1;
    EXPECT_EQ(parse("", &af, &bad), "");
    EXPECT_EQ(bad, 0);
    for (int k = 0; k < ANSWER_KEYS; k++)
        EXPECT_EQ(af.line[k], 0);
}

TEST(answers, bad_lines_are_each_reported_with_their_line)
{
    const struct {
        std::string text, message;
    } cases[] = {
        {"drive C", "tovset: a.txt:1: not a \"key = value\" line\n"},
        {"\n\nfolder = \\X", "tovset: a.txt:3: unknown key \"folder\"\n"},
        {"Drive = C", "tovset: a.txt:1: unknown key \"Drive\"\n"},
        {"= C", "tovset: a.txt:1: unknown key \"\"\n"},
        {"drive = C\r\ndrive = D",
         "tovset: a.txt:2: drive is given a second time (first on line 1)\n"},
        {"autoexec = maybe", "tovset: a.txt:1: autoexec: \"maybe\" is not yes or no\n"},
        {"create = 1", "tovset: a.txt:1: create: \"1\" is not yes or no\n"},
        {"drive = CD", "tovset: a.txt:1: drive: \"CD\" is not a drive letter\n"},
        {"drive = 3", "tovset: a.txt:1: drive: \"3\" is not a drive letter\n"},
        {"ct_name = C\x01T", "tovset: a.txt:1: a control character in the line\n"},
        {"ct_name = " + std::string(201, 'a'),
         "tovset: a.txt:1: the value of ct_name is longer than 200 characters\n"},
        {"# " + std::string(1100, 'a') + "\nct_name = " + std::string(1100, 'a'),
         "tovset: a.txt:2: the line is longer than 1024 characters\n"},
        // A value DOS cannot hold: a code page 437 byte as a DOS editor
        // wrote it, a character the page lacks (the euro), UTF-8 cut short.
        {"directory = \\NEW\x82",
         "tovset: a.txt:1: the value of directory is not UTF-8 or has a character code page 437 "
         "lacks\n"},
        {"directory = \\\xe2\x82\xac",
         "tovset: a.txt:1: the value of directory is not UTF-8 or has a character code page 437 "
         "lacks\n"},
        {"ct_name = C\xc3",
         "tovset: a.txt:1: the value of ct_name is not UTF-8 or has a character code page 437 "
         "lacks\n"},
        {"ct_name = " + std::string(200, 'a') + "\xc3\xa9",
         "tovset: a.txt:1: the value of ct_name is longer than 200 characters\n"},
        // The value shown as it is in the file.
        {"drive = \xc3\xa9", "tovset: a.txt:1: drive: \"\xc3\xa9\" is not a drive letter\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        answer_file af;
        int bad = 0;
        EXPECT_EQ(parse(c.text, &af, &bad), c.message);
        EXPECT_EQ(bad, 1);
    }

    // Every bad line, not only the first.
    answer_file af;
    int bad = 0;
    EXPECT_EQ(parse("x\ndrive = C\ny = 1\n", &af, &bad),
              "tovset: a.txt:1: not a \"key = value\" line\n"
              "tovset: a.txt:3: unknown key \"y\"\n");
    EXPECT_EQ(bad, 2);
    // The good line between the two bad ones is still stored, so only the count tells that the
    // file had errors.
    EXPECT_STREQ(af.value[AK_DRIVE], "C");
}

TEST(answers, yes_and_no_in_any_case)
{
    for (const char *v : {"y", "Y", "yes", "YES", "yEs"})
        EXPECT_EQ(yes_no(v), 'Y') << v;
    for (const char *v : {"n", "N", "no", "No"})
        EXPECT_EQ(yes_no(v), 'N') << v;
    // Only the whole word counts, and 0 stands for neither answer. The space in " y" is not
    // skipped here; the parse strips the blanks around a value beforehand.
    for (const char *v : {"", "ye", "yess", "0", "true", " y"})
        EXPECT_EQ(yes_no(v), 0) << v;
}

TEST(answers, what_is_saved_reads_back_as_the_same_answers)
{
    // The order is drive, directory, the two names, then each edit's choice followed by its
    // location, and create last.
    const answer_values both = {
        'D', "\\tovik\\x", "ct1", "TK", 'Y', "D:\\", 'Y', "D:\\ACADR13\\COMMON\\SUPPORT", 'Y'};
    // Both edits are refused but their locations are filled in, which shows that saving drops
    // them: they read back as "".
    const answer_values none = {'C', "\\RUVCAD", "CT", "TK", 'N', "C:\\", 'N', "C:\\", 'N'};
    // The literal is split before the "A" because a hex escape takes in every hex digit that
    // follows, and "\x87A" would be one escape.
    const answer_values accented = {'C',
                                    "\\NEW\x82",
                                    "CT",
                                    "TK",
                                    'Y',
                                    "C:\\\x87"
                                    "A",
                                    'N',
                                    "C:\\",
                                    'N'};
    for (const answer_values *v : {&both, &none, &accented}) {
        char text[2048];
        size_t n = answers_format(v, text, sizeof text);
        // The length leaves out the terminator, so it must be below the buffer size for the text
        // to be complete; the checks after this rely on that.
        ASSERT_LT(n, sizeof text);
        EXPECT_EQ(n, strlen(text));
        answer_file af;
        int bad = -1;
        EXPECT_EQ(parse(text, &af, &bad), "") << text;
        EXPECT_EQ(bad, 0);
        // In UTF-8, as the file is read.
        if (v == &accented) {
            EXPECT_NE(strstr(text, "directory = \\NEW\xc3\xa9\n"), nullptr) << text;
            EXPECT_NE(strstr(text, "autoexec_dir = C:\\\xc3\xa7"
                                   "A\n"),
                      nullptr)
                << text;
        }
        EXPECT_EQ(af.value[AK_DRIVE][0], v->drive);
        EXPECT_STREQ(af.value[AK_DIRECTORY], v->directory);
        EXPECT_STREQ(af.value[AK_CT_NAME], v->ct_name);
        EXPECT_STREQ(af.value[AK_TK_NAME], v->tk_name);
        EXPECT_EQ(yes_no(af.value[AK_AUTOEXEC]), v->autoexec);
        EXPECT_EQ(yes_no(af.value[AK_ACADLSP]), v->acadlsp);
        EXPECT_EQ(yes_no(af.value[AK_CREATE]), v->create);
        // A location only for an edit that was chosen.
        EXPECT_STREQ(af.value[AK_AUTOEXEC_DIR], v->autoexec == 'Y' ? v->autoexec_dir : "");
        EXPECT_STREQ(af.value[AK_ACADLSP_DIR], v->acadlsp == 'Y' ? v->acadlsp_dir : "");

        // Too small a buffer gets what fits, and the whole length.
        char small[20];
        // With 20 bytes the buffer gets the first 19 characters and a terminator, while the result
        // is still the full length n. A caller can thus detect a cut by comparing the result with
        // its buffer size.
        EXPECT_EQ(answers_format(v, small, sizeof small), n);
        EXPECT_EQ(strlen(small), sizeof small - 1);
        EXPECT_EQ(std::string(small), std::string(text, sizeof small - 1));
    }
}
