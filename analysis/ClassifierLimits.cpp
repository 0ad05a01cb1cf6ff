/*
 * Resets the classifier limits to their accept-all state and tells whether two sets differ.
 */
#include "analysis/ClassifierLimits.h"

// A newly constructed object has both flags off and ranges of 0 to 0 until this is called.
void ClassifierLimits::SetDefaults()
{
    acceptAllActivityNoise = true;
    activityMin = 0.0;
    activityMax = 1.0;
    noiseMin = 0.0;
    noiseMax = 1.0;
    acceptAllFormFactorRR = true;
    formFactorMin = 0.0;
    formFactorMax = 1.0;
    rrMin = 0.0;
    rrMax = 1.0;
}

// A NaN in any limit makes a set differ even from itself.
bool ClassifierLimits::Differ(const ClassifierLimits& a, const ClassifierLimits& b)
{
    return a.acceptAllActivityNoise != b.acceptAllActivityNoise || a.activityMin != b.activityMin ||
           a.activityMax != b.activityMax || a.noiseMin != b.noiseMin || a.noiseMax != b.noiseMax ||
           a.acceptAllFormFactorRR != b.acceptAllFormFactorRR || a.formFactorMin != b.formFactorMin ||
           a.formFactorMax != b.formFactorMax || a.rrMin != b.rrMin || a.rrMax != b.rrMax;
}
