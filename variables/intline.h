#ifndef INTLINE_H
#define INTLINE_H

#include "variables/intkey.h"
#include "variables/tweenableline.h"

// The keys of one integer variable in one holder.
class IntLine : public TweenableLine
{
public:
    explicit IntLine(int id = LineId::NO_ID) : TweenableLine(id) {}

    // Truncated toward zero, but a result that is a whole number up to rounding
    // error stays that number (0 -> 10 at 0.3 gives 3, not 2).
    static int interpolate(int valueA, int valueB, double fraction);

    int valFromTime(int time, bool looping, int defaultVal, int length) const;

    const QVector<IntKey>& keys() const { return lineKeys; }

    VarType varType() const override { return VAR_INT; }
    int keyCount() const override { return lineKeys.size(); }
    const ValKey* valKey(int index) const override { return keyAt(lineKeys, index); }
    ValKey* valKey(int index) override { return keyAt(lineKeys, index); }
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal,
                                  int length) const override;
    void deleteKey(int index, ValueLineHolder* holder) override { removeKeyAt(lineKeys, index, holder); }
    void insertKey(const ValKey* key, int index, ValueLineHolder* holder) override
    {
        insertKeyCopy(lineKeys, key, index, holder);
    }

private:
    QVector<IntKey> lineKeys;
};

#endif
