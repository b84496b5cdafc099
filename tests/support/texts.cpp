/*
 * Holds the expected wording and layout of a run that takes every default on drive C:. The
 * progress rows are built from product_files, so the list's order is also the order of the
 * expected steps. The two dialogue tables describe the same window, one by its rows and one by its
 * questions, and their row numbers must agree.
 */
#include "tests/support/texts.h"

std::string txt_copied(const std::string &dir, const std::string &file)
{
    return "Copying " + file + " to " + dir + "\\" + file + "..." + txt_done;
}

std::vector<std::string> default_steps()
{
    // These rows end at the dots, without txt_done, because they show each step as it begins.
    std::vector<std::string> v = {"Building C:\\RUVCAD\\TOVIK.LSP..."};
    for (const std::string &f : product_files)
        v.push_back("Copying " + f + " to C:\\RUVCAD\\" + f + "...");
    v.push_back("Modifying C:\\AUTOEXEC.BAT...");
    v.push_back("Modifying C:\\ACADR13\\COMMON\\SUPPORT\\ACAD.LSP...");
    return v;
}

// Filled at run time, so an initializer of a static object in another source file may find it
// still empty.
const std::vector<std::string> product_files = {
    "TOVSET.EXE", "_TOVIK.LSP", "TOVIK.DCL",    "TOVIK.DOC",   "TOVIK.HLP",   "TOVIK.HLX",
    "TK.INI",     "CT.INI",     "RUV_LOGO.SLD", "LISTING.TXT", "CATALOG.TXT",
};

// The header's extern declaration gives this const array external linkage, and its size must match
// there. Rows 18 and 19 carry no answer, as that question is still waiting.
const dialogue_row default_dialogue[19] = {
    {1, ""},
    {2, "Enter the drive letter you wish to install TOVIK to <C> ? C"},
    {3, "Enter the path for TOVIK <\\RUVCAD> ? \\RUVCAD"},
    {4, "Name entered to access Change Text <CT> ? CT"},
    {5, "Name entered to access Change Property <TK> ? TK"},
    {6, ""},
    {7, "In order for TOVIK to work properly, TOVIK must be located"},
    {8, "on your SET ACAD=path, in the current directory or in a path"},
    {9, "specified by SET RUVCAD=. Shall I set the RUVCAD environment"},
    {10, "variable RUVCAD to:"},
    {11, ""},
    {12, "    SET RUVCAD=C:\\RUVCAD"},
    {13, ""},
    {14, "and add it to your AUTOEXEC.BAT file <Y> ? Y"},
    {15, "Where is AUTOEXEC.BAT located <C:\\> ? C:\\AUTOEXEC.BAT"},
    {16, ""},
    {17, "Should I modify your ACAD.LSP file to load TOVIK automatically <Y> ? Y"},
    {18, "Where is ACAD.LSP located"},
    {19, " <C:\\ACADR13\\COMMON\\SUPPORT> ?"},
};

// Only the last question has a rest: its text fills row 18, and its answer field follows the 31
// characters on row 19, from column 32.
const dialogue_question default_questions[8] = {
    {2, txt_q_drive, 1, ""},     {3, txt_q_dir, 26, ""},
    {4, txt_q_ct, 8, ""},        {5, txt_q_tk, 8, ""},
    {14, txt_q_autoexec, 1, ""}, {15, txt_q_autoexec_at, 25, ""},
    {17, txt_q_acadlsp, 1, ""},  {18, txt_q_acadlsp_at, 25, " <C:\\ACADR13\\COMMON\\SUPPORT> ? "},
};
