// What passes from the question sequence to the installation actions:
// the answers of the run beyond the shared buffers of frame.h.
#ifndef FRAME_INSTALL_H
#define FRAME_INSTALL_H

struct answers {
    char *apath;  // ANS_BUF: full path of AUTOEXEC.BAT
    char *lpath;  // ANS_BUF: full path of ACAD.LSP
    char *buf;    // ANS_BUF: formatting buffer
    int modauto;  // 'Y' or 'N'
    int autolsp;  // 'Y' or 'N'
    int create;   // 'Y' when a missing AUTOEXEC.BAT or ACAD.LSP is made empty
    int dosbox;   // the DOSBox question: 'Y', 'N', or 0 when it was not asked
};

#endif
