// The one call the text screen makes upward: the key a paged text waits
// for before it scrolls on (scr_paged in textscr.h).
//
// Declared here and defined above the screen, by the keyboard, which the
// linker joins to it: the screen itself reads no keys.
#ifndef PLATFORM_SCREEN_PAGEKEY_H
#define PLATFORM_SCREEN_PAGEKEY_H

// Wait for any key, a key of two codes taken whole; Ctrl-C and the end
// of input end the run as at every key read.
void scr_page_key();

#endif
