#pragma once

/** The cubic soft clip shared by the effects' output shapers: y = 1.5 (x - x^3 / 3) for |x| <= 1 and
    +-1 beyond. It is continuous with a continuous slope, so a signal that crosses the knee never steps.
    Any thread; no state.
*/
inline float softClip (float x) noexcept
{
    if (x >= 1.0f)
        return 1.0f;
    if (x <= -1.0f)
        return -1.0f;
    return 1.5f * (x - x * x * x / 3.0f);
}
