#pragma once
// Random numbers from the C library generator.

// Seeds the generator with the current time in seconds and returns rand().
// Two calls within one second return the same value.
int RandomSeeded();
// rand() % 61081 + 4369: always four hexadecimal digits. Does not seed.
int RandomWord();
