// The test builds' heap, in the product's heap's place: every block
// carries a small header that links it into the list of live blocks, so
// that a test can count them, a run which ends by unwinding (the headless
// tests) can give back what it held, and the n-th take can fail.
#include "platform/files/heap.h"
#include "platform/hooks/hooks.h"

#include <stdlib.h>

namespace {

struct hdr {
    hdr *prev, *next;
    // keeps the user's block aligned for any type
    alignas(max_align_t) unsigned char pad[1];
};

hdr head = {&head, &head, {0}};
long ntakes = 0, nlive = 0, failat = 0;

hdr *header_of(void *p)
{
    return (hdr *)((unsigned char *)p - offsetof(hdr, pad));
}

}  // namespace

void *take(size_t n)
{
    ntakes++;
    if (failat > 0 && --failat == 0)
        return nullptr;
    hdr *h = (hdr *)malloc(offsetof(hdr, pad) + (n ? n : 1));
    if (!h)
        return nullptr;
    h->next = head.next;
    h->prev = &head;
    head.next->prev = h;
    head.next = h;
    nlive++;
    return h->pad;
}

void give(void *p)
{
    if (!p)
        return;
    hdr *h = header_of(p);
    h->prev->next = h->next;
    h->next->prev = h->prev;
    nlive--;
    free(h);
}

void heap_fail_at(long n)
{
    failat = n > 0 ? n : 0;
}
long heap_takes()
{
    return ntakes;
}
long heap_live()
{
    return nlive;
}

void heap_reset()
{
    while (head.next != &head)
        give(head.next->pad);
    ntakes = 0;
    nlive = 0;
    failat = 0;
}
