#pragma once
// Inside the graphics layer only: conversion between 32-bit pixels (0x00RRGGBB, top byte
// ignored) and 24-bit rows (blue, green, red per pixel).
#include <cstddef>
#include <cstdint>

namespace lumadeck {

// n pixels of 24-bit row data to 32-bit pixels (top byte 0).
void Expand24To32(const uint8_t* src, uint32_t* dst, size_t n);
// n 32-bit pixels to 24-bit row data; writes exactly 3 * n bytes.
void Pack32To24(const uint32_t* src, uint8_t* dst, size_t n);

} // namespace lumadeck
