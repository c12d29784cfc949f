#pragma once
// One arrow for the tests: round, arrow number, value and X flag.

#include "uTallyxClasses.h"

inline std::unique_ptr<TArcheryPoint> arrow(int round, int number, int point = 0, bool cross = false)
{
    auto result = std::make_unique<TArcheryPoint>();
    result->RoundNo = round;
    result->ArrowNo = number;
    result->Point = point;
    result->Cross = cross;
    return result;
}
