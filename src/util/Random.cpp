#include "util/Random.h"

#include <cstdlib>
#include <ctime>

int RandomSeeded()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return std::rand();
}

int RandomWord()
{
    return std::rand() % 61081 + 4369;
}
