#ifndef VALKEY_DEPRECATED_H
#define VALKEY_DEPRECATED_H

// Empty stand-in for a value key that old key constructors still take; ignored.
struct ValKey_DEPRECATED
{
};

#endif
