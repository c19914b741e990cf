#ifndef RECTSIZE_H
#define RECTSIZE_H

namespace rbp {

// A size for the batch insertion.
struct RectSize
{
    int width = 0;
    int height = 0;
};

}

#endif
