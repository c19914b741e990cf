/*
 * Finds the two keys around a time and the eased fraction between them, wrapping past the line's
 * end when looping with at least two keys.
 */
#include "variables/tweenableline.h"

void TweenableLine::valKeyAAndBFromTime(int time, int length, bool looping, const TweenableKey*& keyA,
                                        const TweenableKey*& keyB, double& fraction) const
{
    keyA = nullptr;
    keyB = nullptr;
    fraction = 0.0;
    const int count = keyCount();
    if (count == 0)
        return;
    const bool wraps = looping && count >= 2;

    // Ends as the index of the first key after the time; a key exactly at the time becomes key A.
    int later = 0;
    while (later < count && tweenableKey(later)->time() <= time)
        ++later;
    if (later == count) {
        keyA = tweenableKey(count - 1);
        keyB = wraps ? tweenableKey(0) : nullptr;
    } else if (later > 0) {
        keyA = tweenableKey(later - 1);
        keyB = tweenableKey(later);
    } else if (wraps) {
        keyA = tweenableKey(count - 1);
        keyB = tweenableKey(0);
    } else {
        keyA = tweenableKey(0);
    }
    if (!keyA || !keyB)
        return;

    // Unwrap across the loop point; 64 bits so that time + length cannot overflow.
    const qint64 timeA = keyA->time();
    qint64 timeB = keyB->time();
    qint64 at = time;
    if (timeB < timeA)
        timeB += length;
    if (at < timeA)
        at += length;
    // With keys at 100 and 800, length 1000 and looping, time 50 gives A = 800, B = 1100 and at =
    // 1050, so 250 / 300 = 0.83. Keys at equal times give 0 instead of a division by zero.
    const double linear = timeB == timeA ? 0.0 : double(at - timeA) / double(timeB - timeA);
    fraction = keyA->curve().trueT(linear);
}
