// How a prompt ends besides an answer: a failed take from the heap, and
// the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "questions/questions.h"
#include "platform/headless/headless.h"
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"
#include "frame/frame.h"
#include "tests/questions/fixture.h"
#include "tests/support/texts.h"

#include <string.h>

namespace {

// Each question as the installer asks it, into an answer buffer.
void ask_drive(char *answer)
{
    get_drive(answer, txt_ask_drive, "C");
}
void ask_string(char *answer)
{
    get_string(answer, txt_ask_ct, "CT");
}
void ask_yesno(char *)
{
    get_yesno(txt_ask_acadlsp, 'Y');
}
void ask_path(char *answer)
{
    get_path("C", answer, "\\RUVCAD");
}
void ask_fpath(char *answer)
{
    get_fpath(answer, txt_ask_autoexec_at, "C:\\", "AUTOEXEC.BAT");
}

// The question's run into a fresh buffer; the status it ended with.
int run(void (*ask)(char *), char *answer)
{
    answer[0] = 0;
    return hl_run([=] { ask(answer); });
}

}  // namespace

TEST(prompts, a_failed_take_ends_with_the_memory_message)
{
    const struct {
        const char *name;
        void (*ask)(char *);
    } prompts[] = {
        {"get_drive", ask_drive}, {"get_string", ask_string}, {"get_yesno", ask_yesno},
        {"get_path", ask_path},   {"get_fpath", ask_fpath},
    };
    for (auto &p : prompts) {
        SCOPED_TRACE(p.name);
        drives w;
        put_file(w.c + "/AUTOEXEC.BAT", "");
        // The defaults, then one key for the fatal message.
        const char *keys = "\r"
                           "k";
        stage(1);
        long before = heap_takes();
        hl_keys(keys);
        char answer[ANS_BUF];
        ASSERT_EQ(run(p.ask, answer), HL_RETURNED);
        long takes = heap_takes() - before;
        ASSERT_GT(takes, 0);
        for (long n = 1; n <= takes; n++) {
            SCOPED_TRACE(n);
            stage(1);
            hl_keys(keys);
            heap_fail_at(n);
            EXPECT_EQ(run(p.ask, answer), 0);
            EXPECT_EQ(hl_text(5, 4, 24), txt_no_memory);
            EXPECT_EQ(hl_keys_left(), 1);  // no answer was read
        }
    }
}

// The first read at the end of input gives an empty line, so the default
// is taken; any read after that ends the run as a break would, so no
// prompt asks again for ever on a closed input.
TEST(prompts, the_end_of_input_takes_the_default_once)
{
    const struct {
        const char *name;
        void (*ask)(char *);
        int status;
        const char *want;
    } cases[] = {
        {"get_string", ask_string, HL_RETURNED, "CT"},
        {"get_path", ask_path, HL_RETURNED, "C:\\RUVCAD"},
        {"get_fpath, found", ask_fpath, HL_RETURNED, "C:\\AUTOEXEC.BAT"},
        {"get_fpath, create question", ask_fpath, 130, ""},
        {"get_drive", ask_drive, 130, ""},
        {"get_yesno", ask_yesno, 130, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        drives w;
        if (strcmp(c.name, "get_fpath, create question") != 0)
            put_file(w.c + "/AUTOEXEC.BAT", "");
        stage(1);
        char answer[ANS_BUF];
        EXPECT_EQ(run(c.ask, answer), c.status);
        EXPECT_STREQ(answer, c.want);
    }
}
