#ifndef FILENUMBERS_H
#define FILENUMBERS_H

#include <QVariant>

// Numbers read from project files, which may hold anything: text, doubles
// out of range, NaN or infinity.

// A whole number from an integer, a double in int range (rounded) or decimal
// text; false for anything else.
bool intFromFile(const QVariant& value, int* result);
// The same, fallback when the value is no such number.
int intFromFile(const QVariant& value, int fallback);
// A finite double from a number or numeric text; fallback otherwise.
double finiteFromFile(const QVariant& value, double fallback);

#endif
