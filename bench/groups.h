#ifndef REVIDEVED_BENCH_GROUPS_H
#define REVIDEVED_BENCH_GROUPS_H

// Realistic groups for the benchmarks: numbers of 8 to 15 digits, 0 to 4 incoming numbers each.

#include "linegroup.h"

#include <random>

inline LineGroup RandomGroup(std::mt19937& rng)
{
    auto number = [&] {
        std::uniform_int_distribution<int> length(8, 15), digit(0, 9);
        wxString n;
        for ( int i = length(rng); i > 0; --i )
            n += wxChar('0' + digit(rng));
        return n;
    };
    LineGroup g;
    g.ctrl = 1 + int(rng() % 32);
    g.lines = 1 + int(rng() % 30);
    g.clip = rng() % 2;
    g.outbound = number();
    for ( int k = int(rng() % 5); k > 0; --k )
        g.inbound.Add(number());
    return g;
}

#endif
