#pragma once

// The parameter objects that carry values to and from commands. ActionParams is the empty set and
// the base of every typed set; a receiver tests the dynamic type before it reads a value. Parameter
// objects belong to the caller (as a rule on its stack for one call); a receiver copies what it
// keeps.
#include <concepts>
#include <string>

namespace Zelk::App {

struct ActionParams
{
    ActionParams() = default;
    ActionParams(const ActionParams&) = default;
    ActionParams& operator=(const ActionParams&) = default;
    virtual ~ActionParams() = default;
};

// The value types that travel between commands and controls: a page number or percentage (int),
// the value of an unsigned value button, a zoom factor, text size or line width (float), a colour in
// Windows order with red in bits 0-7 (unsigned long, 32 bits used) and a text.
template <class T>
concept ActionValue = std::same_as<T, int> || std::same_as<T, unsigned int> || std::same_as<T, float> ||
    std::same_as<T, unsigned long> || std::same_as<T, std::u16string>;

template <ActionValue T> struct Params : ActionParams
{
    Params() = default;
    explicit Params(T initial) : value(std::move(initial)) {}

    T value{};
};

using TextParams = Params<std::u16string>;

// The one empty parameter set that lives for the whole run: what the registry passes for every
// execute or refresh by command id, and what a command passes on when it has nothing to say.
const ActionParams& DefaultParams();

// A zero-valued object of the type (0, or the empty text), alive for the whole run.
template <ActionValue T> const Params<T>& ZeroParams()
{
    static const Params<T> zero;
    return zero;
}

// The parameters as Params<T> when they are of that type; the zero-valued object otherwise, so that
// a receiver that reads without testing first sees 0 or an empty text.
template <ActionValue T> const Params<T>& ParamsAs(const ActionParams& params)
{
    if (const auto* typed = dynamic_cast<const Params<T>*>(&params))
        return *typed;
    return ZeroParams<T>();
}

// Whether the parameters carry a value of type T.
template <ActionValue T> bool HoldsValue(const ActionParams& params)
{
    return dynamic_cast<const Params<T>*>(&params) != nullptr;
}

} // namespace Zelk::App
