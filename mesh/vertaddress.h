#ifndef VERTADDRESS_H
#define VERTADDRESS_H

// The address of one mesh control point: segment, column and row. The two
// flags are carried along but unused; the mesh editors always leave them false.
class VertAddress
{
public:
    VertAddress(int segment = 0, int column = 0, int row = 0, bool flag1 = false, bool flag2 = false)
        : segment(segment), column(column), row(row), flag1(flag1), flag2(flag2)
    {
    }

    bool operator==(const VertAddress& other) const
    {
        return segment == other.segment && column == other.column && row == other.row && flag1 == other.flag1
            && flag2 == other.flag2;
    }
    bool operator!=(const VertAddress& other) const { return !(*this == other); }

    int segment;
    int column;
    int row;
    bool flag1;
    bool flag2;
};

#endif
