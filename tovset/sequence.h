// The question sequence: every question of an interactive run, in its
// order, each answered before the next is asked.
#ifndef TOVSET_SEQUENCE_H
#define TOVSET_SEQUENCE_H

struct answers;

void ask_questions(answers *a);

#endif
