/*
 * Converts 32-bit integers to and from four bytes, lowest byte first, by shifts alone, so the
 * machine's own byte order plays no part.
 */
#ifndef REVIDEVED_CONFIG_BYTES_H
#define REVIDEVED_CONFIG_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>

// The file is little-endian whatever the machine: every integer goes through these.

inline uint32_t ReadU32LE(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void AppendU32LE(std::string& out, uint32_t v)
{
    const char b[4] = { char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff) };
    out.append(b, 4);
}

// Overwrites four bytes that `out` already holds and never lengthens it: at + 4 must not exceed
// its size.
inline void PutU32LE(std::string& out, size_t at, uint32_t v)
{
    out[at] = char(v & 0xff);
    out[at + 1] = char(v >> 8 & 0xff);
    out[at + 2] = char(v >> 16 & 0xff);
    out[at + 3] = char(v >> 24 & 0xff);
}

#endif
