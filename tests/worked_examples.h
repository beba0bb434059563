// WorkedExamples: readings whose minutes were worked out by hand, for every test that converts.
#pragma once

namespace quillmere::test {

struct WorkedExample {
  int t;        // tape type: 1 T-60, 2 T-120
  int s;        // speed: 1 SP, 2 EP or LP, 3 SLP
  int hour;     // the one-hour counter in effect: the table's own unless calibrated
  int reading;  // never 0
  int minutes;
};

inline constexpr WorkedExample kWorkedExamples[] = {
    {1, 1, 2110, 2110, 60},
    {1, 1, 2110, 1, 0},
    {1, 1, 2110, 10, 0},
    {1, 1, 2110, 11, 0},
    {1, 1, 2110, 100, 2},
    {1, 1, 2110, 500, 13},
    {1, 1, 2110, 999, 26},
    {1, 2, 1130, 1130, 60},
    {1, 3, 770, 770, 59},  // not 60: the roundings decide
    {1, 3, 770, 250, 19},
    {2, 1, 3500, 3500, 60},
    {2, 1, 3500, 999, 12},
    {2, 2, 2100, 2100, 60},
    {2, 2, 700, 700, 60},  // calibrated: F = 3
    {2, 2, 700, 350, 26},
    {2, 2, 700, 5, 0},
    {2, 3, 1523, 1523, 60},
    {2, 3, 1523, 11, 1},
    {2, 3, 1523, 999, 36},
    // One block for 1 to 10, two from 11: the last block is counted whole.
    {2, 3, 1523, 10, 0},
    {2, 3, 1523, 20, 1},
};

}  // namespace quillmere::test
