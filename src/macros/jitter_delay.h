#pragma once

// The length of a macro wait of ms milliseconds, varied by up to 3 ms so played input does
// not look machine-made: a random 0..3 seeded by the second of the day, added on even
// milliseconds of the day and taken off on odd ones. A negative length gives 1.
int jitterDelay(int ms, int timeOfDayMs);
