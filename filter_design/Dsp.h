#pragma once

/** Our filter-design library: cookbook biquads, pole-placement families (Butterworth, Chebyshev I and II,
    elliptic, Bessel, Legendre), custom pole/zero sections, plain and gliding designs, and a factory by family
    and type. Include this one header to use any of it.
*/

#include "filter_design/Bessel.h"
#include "filter_design/Butterworth.h"
#include "filter_design/ChebyshevI.h"
#include "filter_design/ChebyshevII.h"
#include "filter_design/Custom.h"
#include "filter_design/Elliptic.h"
#include "filter_design/Filter.h"
#include "filter_design/FilterDesign.h"
#include "filter_design/FilterFactory.h"
#include "filter_design/Legendre.h"
#include "filter_design/RBJ.h"
#include "filter_design/SmoothedFilterDesign.h"
