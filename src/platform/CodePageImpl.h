#pragma once

#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>

namespace tabwell::platform {

namespace detail {

// Trail bytes first..last of one lead byte of a double-byte page; their code points start at offset in the
// page's pair array. first == 0 for a byte that leads nothing.
struct DoubleByteLead
{
    uint8_t first;
    uint8_t last;
    uint32_t offset;
};

} // namespace detail

// The decoding tables of one code page (written by tools/gen-codepages.py).
struct CodePage::Impl
{
    // Per byte: the length of its UTF-8 form, then up to three bytes of it.
    const char (*utf8)[4];
    // Per byte: its code point (U+FFFD when undefined, also for lead bytes).
    const uint16_t* points;
    // Bytes 0x00 to 0x7F stand for themselves, so runs of them are copied as they are.
    bool asciiLower;
    // Double-byte pages only; nullptr for single-byte pages.
    const detail::DoubleByteLead* leads;
    const uint16_t* pairs;
    size_t pairCount;
};

namespace detail {

struct CodePageEntry
{
    int number;
    CodePage::Impl impl;
};

extern const CodePageEntry kCodePageEntries[];
extern const size_t kCodePageEntryCount;

} // namespace detail

} // namespace tabwell::platform
