// The question sequence and the installation actions, and what passes
// from the one to the other.
#ifndef TOVSET_INSTALL_H
#define TOVSET_INSTALL_H

struct answers {
    char *apath;   // ANS_BUF: full path of AUTOEXEC.BAT
    char *lpath;   // ANS_BUF: full path of ACAD.LSP
    char *buf;     // ANS_BUF: formatting buffer
    int modauto;   // 'Y' or 'N'
    int autolsp;   // 'Y' or 'N'
};

void ask_questions(answers *a);
void install_files(answers *a);

#endif
