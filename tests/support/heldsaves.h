// The user's saves held between their steps until a test lets them go.
#ifndef HELDSAVES_H
#define HELDSAVES_H

#include <QtGlobal>

#include "document/projectsavejob.h"

// Every save held once it has taken the steps given (none: before its write begins), until
// let go; reached is the most steps a save had taken when it asked for the next, and asks
// counts how often one asked.
struct HeldSaves
{
    explicit HeldSaves(int steps = 0) : steps(steps)
    {
        ProjectSaveJob::setStepGate([this](int taken) {
            ++asks;
            reached = qMax(reached, taken);
            return !held || taken < this->steps;
        });
    }
    ~HeldSaves() { ProjectSaveJob::setStepGate({}); }
    HeldSaves(const HeldSaves&) = delete;
    HeldSaves& operator=(const HeldSaves&) = delete;
    void letGo() { held = false; }

    int steps = 0;
    int reached = 0;
    int asks = 0;
    bool held = true;
};

#endif
