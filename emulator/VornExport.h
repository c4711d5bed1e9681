#pragma once
// The emulator library is built with hidden visibility; only symbols marked
// with this attribute are exported.
#define VORN_EXPORT __attribute__((visibility("default")))
