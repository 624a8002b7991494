#pragma once

#include <string>

namespace tabwell::app {

// The four texts of a key range: start and end for the first two key fields of the chosen index, each in
// the key field's own text form.
struct RangeTexts
{
    std::string begin1;
    std::string begin2;
    std::string end1;
    std::string end2;

    bool AnyNonEmpty() const { return !begin1.empty() || !begin2.empty() || !end1.empty() || !end2.empty(); }
    bool operator==(const RangeTexts&) const = default;
};

} // namespace tabwell::app
