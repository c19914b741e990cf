#ifndef TWOLEVELPROGRESS_H
#define TWOLEVELPROGRESS_H

#include <QString>

// Progress of a long operation on two levels, an overall one and a sub one
// inside its current step, each with a text shown before its count. Setting
// a value may run the event loop.
class TwoLevelProgress
{
public:
    virtual ~TwoLevelProgress() = default;

    virtual void setOverallProgress(int value) = 0;
    virtual void setSubProgress(int value) = 0;
    virtual void setOverallMaximum(int maximum) = 0;
    virtual void setSubMaximum(int maximum) = 0;
    // Shown from the next value of the level on.
    virtual void setOverallText(QString text) = 0;
    virtual void setSubText(QString text) = 0;
    virtual void setAbortButtonVisible(bool visible) = 0;
    // Whether the user asked to stop.
    virtual bool wasCanceled() const = 0;
    virtual void showProgress() = 0;
};

#endif
