#pragma once
// ValidationResult: the judgement of one group of the hand row.

#include <string>

struct ValidationResult {
    bool isValid = false;
    std::string message;
};
