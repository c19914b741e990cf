#ifndef TIMELINEMATH_H
#define TIMELINEMATH_H

// The timeline editor's time arithmetic, kept free of widgets so it can be
// checked directly.
namespace TimelineMath {

// A snapping interval usable as a divisor: below 1 ms (or not a number) counts as 1.
int snapInterval(double interval);
// The grid time nearest t on a grid of the interval; a tie goes to the later step.
int nearestGridTime(int t, double interval);
// Time wrapped into [0, length]: length stays length, length + 1 becomes 1;
// with a length of 0 (or less) the time is 0.
int wrapTime(int t, int length);
// The ruler's label step rounding: 1, 2, 5 times a power of ten.
int roundToCoolValue(int v);
// v, or the next multiple of s above it.
int roundToCoolSnapValue(int v, int s);
// Nearest ms of x / zoom (0 for a zoom of 0), clamped to [0, length] when length >= 0.
int timeFromX(double x, double zoom, int length);
// Ctrl+previous / Ctrl+next: one step back or on from the current time in an
// animation of the length, by 1 ms or by the snapping interval.
int stepPrevious(int current, int length, bool snapping, double interval);
int stepNext(int current, int length, bool snapping, double interval);

}

#endif
