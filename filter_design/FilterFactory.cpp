/*
 * Maps a family number and a type number to a concrete filter class. create() picks the family,
 * makeCookbook() or makePole() picks the type, and make() builds either the gliding or the plain
 * filter from the Request passed down through them. Numbers without a design come back as null, so
 * callers must check the result.
 */
#include "filter_design/FilterFactory.h"

#include "filter_design/Custom.h"
#include "filter_design/FilterDesign.h"
#include "filter_design/PoleDesign.h"
#include "filter_design/RBJ.h"
#include "filter_design/SmoothedFilterDesign.h"

namespace Dsp
{
namespace
{
// Carries the choice between the two public entry points through the templates; transitionSamples
// is read only when smoothed is true.
struct Request
{
    bool smoothed = true;
    int transitionSamples = 0;
};

// Both classes are instantiated for each design, since the choice between them is made at run
// time.
template <class DesignClass>
std::unique_ptr<Filter> make (const Request& r)
{
    if (r.smoothed)
        return std::make_unique<SmoothedFilterDesign<DesignClass, 2, DirectFormI>> (r.transitionSamples);
    return std::make_unique<FilterDesign<DesignClass, 1, DirectFormII>>();
}

template <PoleFamily F, PassType P>
std::unique_ptr<Filter> makeIfOffered (const Request& r)
{
    // The untaken branch is discarded at compile time, so PoleDesign is not instantiated for a
    // pair that poleDesignExists() rejects; an ordinary if would still have to compile it.
    if constexpr (poleDesignExists (F, P))
        return make<PoleDesign<F, P, maxOrderOf (F)>> (r);
    else
        return nullptr;
}

// Turns the run-time type into a compile-time PassType. Type 3 has no case here and yields null,
// because the numbering is shared with the cookbook list, which has two band passes.
template <PoleFamily F>
std::unique_ptr<Filter> makePole (int type, const Request& r)
{
    switch (type)
    {
        case 1:
            return makeIfOffered<F, PassType::lowPass> (r);
        case 2:
            return makeIfOffered<F, PassType::highPass> (r);
        case 4:
            return makeIfOffered<F, PassType::bandPass> (r);
        case 5:
            return makeIfOffered<F, PassType::bandStop> (r);
        case 6:
            return makeIfOffered<F, PassType::lowShelf> (r);
        case 7:
            return makeIfOffered<F, PassType::highShelf> (r);
        case 8:
            return makeIfOffered<F, PassType::bandShelf> (r);
        default:
            return nullptr;
    }
}

std::unique_ptr<Filter> makeCookbook (int type, const Request& r)
{
    switch (type)
    {
        case 1:
            return make<RBJ::Design::LowPass> (r);
        case 2:
            return make<RBJ::Design::HighPass> (r);
        case 3:
            return make<RBJ::Design::BandPass1> (r);
        case 4:
            return make<RBJ::Design::BandPass2> (r);
        case 5:
            return make<RBJ::Design::BandStop> (r);
        case 6:
            return make<RBJ::Design::LowShelf> (r);
        case 7:
            return make<RBJ::Design::HighShelf> (r);
        case 8:
            return make<RBJ::Design::BandShelf> (r);
        case 9:
            return make<RBJ::Design::AllPass> (r);
        default:
            return nullptr;
    }
}

std::unique_ptr<Filter> create (int family, int type, const Request& r)
{
    // Family has int as its underlying type, so casting an unknown number is well defined; it
    // matches no case and reaches the final return. For example, family 5 with type 6 goes to
    // makePole() for the elliptic family and asks for a low shelf, which that family lacks, so the
    // result is null.
    switch ((Family) family)
    {
        case Family::rbj:
            return makeCookbook (type, r);
        case Family::butterworth:
            return makePole<PoleFamily::butterworth> (type, r);
        case Family::chebyshevI:
            return makePole<PoleFamily::chebyshevI> (type, r);
        case Family::chebyshevII:
            return makePole<PoleFamily::chebyshevII> (type, r);
        case Family::elliptic:
            return makePole<PoleFamily::elliptic> (type, r);
        case Family::bessel:
            return makePole<PoleFamily::bessel> (type, r);
        case Family::legendre:
            return makePole<PoleFamily::legendre> (type, r);
        case Family::custom:
            if (type == 1)
                return make<Custom::Design::TwoPole> (r);
            if (type == 2)
                return make<Custom::Design::OnePole> (r);
            return nullptr;
    }

    return nullptr;
}
} // namespace

std::unique_ptr<Filter> FilterFactory::createSmoothed (int family, int type, int transitionSamples)
{
    return create (family, type, {true, transitionSamples});
}

// The transition length of 0 is a filler, as make() doesn't read it for a plain design.
std::unique_ptr<Filter> FilterFactory::createPlain (int family, int type) { return create (family, type, {false, 0}); }
} // namespace Dsp
