// WorkedExamples: readings whose minutes were worked out by hand, for every test that converts.
#pragma once

#include "tests/tapes.h"

namespace quillmere::test {

struct WorkedExample {
  TapeType t;
  Speed s;
  int hour;     // the one-hour counter in effect: the table's own unless calibrated
  int reading;  // never 0
  int minutes;
};

inline constexpr WorkedExample kWorkedExamples[] = {
    {kT60, kSP, 2110, 2110, 60},
    {kT60, kSP, 2110, 1, 0},
    {kT60, kSP, 2110, 10, 0},
    {kT60, kSP, 2110, 11, 0},
    {kT60, kSP, 2110, 100, 2},
    {kT60, kSP, 2110, 500, 13},
    {kT60, kSP, 2110, 999, 26},
    {kT60, kEP, 1130, 1130, 60},
    {kT60, kSLP, 770, 770, 59},  // not 60: the roundings decide
    {kT60, kSLP, 770, 250, 19},
    {kT120, kSP, 3500, 3500, 60},
    {kT120, kSP, 3500, 999, 12},
    {kT120, kEP, 2100, 2100, 60},
    {kT120, kEP, 700, 700, 60},  // calibrated: F = 3
    {kT120, kEP, 700, 350, 26},
    {kT120, kEP, 700, 5, 0},
    {kT120, kSLP, 1523, 1523, 60},
    {kT120, kSLP, 1523, 11, 1},
    {kT120, kSLP, 1523, 999, 36},
    // One block for 1 to 10, two from 11: the last block is counted whole.
    {kT120, kSLP, 1523, 10, 0},
    {kT120, kSLP, 1523, 20, 1},
};

}  // namespace quillmere::test
