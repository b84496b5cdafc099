// The texts the installer shows and writes, as the tests compare against
// them, in one place: a change of wording is then one change here. The
// questions are given up to their answer fields.
#ifndef TESTS_SUPPORT_TEXTS_H
#define TESTS_SUPPORT_TEXTS_H

#include <string>
#include <vector>

inline const char txt_title[] = "TOVIK Installation";
inline const char txt_break_hint[] = "Press CTRL-C if you wish to cancel TOVIK Installation.";
inline const char txt_installing[] = "Installing files...";
inline const char txt_complete[] = "Installation complete, press any key to return to system.";
inline const char txt_cancelled[] = "TOVIK Installation cancelled, type TOVSET to restart.";
inline const char txt_press_key[] = "Press a key to return to system...";
inline const char txt_no_memory[] = "Memory allocation error.";
inline const char txt_protected[] = "Please remove write protect tab from installation disk.";
inline const char txt_when_ready[] = "Press <ENTER> when ready.";
inline const char txt_in_tmp[] = "The new content is in A:\\TOVIK.TMP.";

inline const char txt_bad_drive[] = "Invalid drive letter selected, try again.";
inline const char txt_bad_dir[] = "Invalid path specified, try again.";
inline const char txt_bad_name[] = "Invalid command name.";
inline const char txt_bad_location[] = "Invalid path entered, please try again.";

// Each question's words once; the shown forms add the default and " ? "
// as the question calls do, the passed forms are the words as the installer
// hands them over.
#define TXT_DRIVE "Enter the drive letter you wish to install TOVIK to"
#define TXT_CT "Name entered to access Change Text"
#define TXT_TK "Name entered to access Change Property"
#define TXT_AUTOEXEC "and add it to your AUTOEXEC.BAT file"
#define TXT_AUTOEXEC_AT "Where is AUTOEXEC.BAT located"
#define TXT_ACADLSP "Should I modify your ACAD.LSP file to load TOVIK automatically"
#define TXT_ACADLSP_AT "Where is ACAD.LSP located"

inline const char txt_q_drive[] = TXT_DRIVE " <C> ? ";
inline const char txt_q_dir[] = "Enter the path for TOVIK <\\RUVCAD> ? ";
inline const char txt_q_ct[] = TXT_CT " <CT> ? ";
inline const char txt_q_tk[] = TXT_TK " <TK> ? ";
inline const char txt_q_autoexec[] = TXT_AUTOEXEC " <Y> ? ";
inline const char txt_q_autoexec_at[] = TXT_AUTOEXEC_AT " <C:\\> ? ";
inline const char txt_q_acadlsp[] = TXT_ACADLSP " <Y> ? ";
inline const char txt_q_acadlsp_at[] = TXT_ACADLSP_AT;  // its default on the next row

inline const char txt_ask_drive[] = TXT_DRIVE;
inline const char txt_ask_ct[] = TXT_CT;
inline const char txt_ask_tk[] = TXT_TK;
inline const char txt_ask_autoexec[] = "\n" TXT_AUTOEXEC;
inline const char txt_ask_autoexec_at[] = TXT_AUTOEXEC_AT;
inline const char txt_ask_acadlsp[] = TXT_ACADLSP;
inline const char txt_ask_acadlsp_at[] = TXT_ACADLSP_AT "\n";

// The lines the default run puts into AUTOEXEC.BAT and ACAD.LSP.
inline const char txt_set_line[] = "SET RUVCAD=C:\\RUVCAD";
inline const char txt_load_line[] =
    "(load (strcat (getenv \"RUVCAD\")\"/tovik.lsp\")) ; loads TOVIK";

// The progress row of a finished copy of file into the DOS directory dir.
std::string txt_copied(const std::string &dir, const std::string &file);

// The progress rows of the default run in their order, each as its step
// begins: the loader file, the eleven copies, the two edits. A finished
// step adds txt_done to its row.
inline const char txt_done[] = "Completed.";
std::vector<std::string> default_steps();

// The eleven product files, in the order they are copied.
extern const std::vector<std::string> product_files;

// The window rows of the dialogue on drive C:, every default taken, as the
// last question waits for its answer: rows 1 to 19, without trailing blanks.
struct dialogue_row {
    int row;
    const char *text;
};
extern const dialogue_row default_dialogue[19];

// The questions of that dialogue as each waits: its window row, its text
// from column 1, its answer field's width, and for a question whose text
// ends its row, the rest that stands on the next row before the field.
struct dialogue_question {
    int row;
    const char *text;
    int width;
    const char *rest;
};
extern const dialogue_question default_questions[8];

#endif
