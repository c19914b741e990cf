#ifndef FLOATLINE_H
#define FLOATLINE_H

#include "variables/floatkey.h"
#include "variables/tweenableline.h"

// The keys of one float variable in one holder.
class FloatLine : public TweenableLine
{
public:
    explicit FloatLine(int id = LineId::NO_ID) : TweenableLine(id) {}

    double valFromTime(int time, bool looping, double defaultVal, int length) const;

    const QVector<FloatKey>& keys() const { return lineKeys; }

    VarType varType() const override { return VAR_FLOAT; }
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
    QVector<FloatKey> lineKeys;
};

#endif
