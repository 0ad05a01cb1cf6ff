// Limits that decide which beats are good. Limits are inclusive: a value equal to a limit passes.
#pragma once

struct ClassifierLimits {
    // While set, the activity and noise limits follow the observed ranges and reject nothing.
    bool acceptAllActivityNoise = false;
    double activityMin = 0.0;
    double activityMax = 0.0;
    double noiseMin = 0.0;
    double noiseMax = 0.0;
    // While set, the form-factor and RR limits follow the observed ranges and reject nothing.
    bool acceptAllFormFactorRR = false;
    double formFactorMin = 0.0;
    double formFactorMax = 0.0;
    double rrMin = 0.0; // seconds
    double rrMax = 0.0; // seconds

    // Both accept-all flags set, every range 0 to 1.
    void SetDefaults();

    // True when any field differs; the doubles are compared exactly.
    static bool Differ(const ClassifierLimits& a, const ClassifierLimits& b);
};
