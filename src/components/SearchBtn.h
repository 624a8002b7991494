/*
 * Numbers the search bar's buttons and keeps a set of them as one bit per button in a byte.
 * ButtonNumber serves both as array index and as bit position, so the enumerators must run from 0
 * without gaps.
 */
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace tabwell::components {

// The buttons of the search bar, in their order on the bar.
enum class TSearchBtn
{
    nbSearch,
    nbList,
    nbPreview,
    nbPrint,
};

// A further button needs its enumerator, this count and an entry in kSearchButtons; Count() walks
// that array and would miss a button left out of it.
inline constexpr int kSearchButtonCount = 4;
inline constexpr std::array<TSearchBtn, kSearchButtonCount> kSearchButtons = {
    TSearchBtn::nbSearch, TSearchBtn::nbList, TSearchBtn::nbPreview, TSearchBtn::nbPrint};

constexpr int ButtonNumber(TSearchBtn button)
{
    return static_cast<int>(button);
}

// A set of search bar buttons.
class TButtonSet
{
public:
    constexpr TButtonSet() = default;
    constexpr TButtonSet(std::initializer_list<TSearchBtn> buttons)
    {
        // Bits are or-ed in, so a button listed twice counts once.
        for (TSearchBtn b : buttons)
            m_bits = static_cast<uint8_t>(m_bits | Bit(b));
    }
    static constexpr TButtonSet All()
    {
        return {TSearchBtn::nbSearch, TSearchBtn::nbList, TSearchBtn::nbPreview, TSearchBtn::nbPrint};
    }

    constexpr bool Contains(TSearchBtn button) const { return (m_bits & Bit(button)) != 0; }
    constexpr int Count() const
    {
        int n = 0;
        for (TSearchBtn b : kSearchButtons)
            n += Contains(b) ? 1 : 0;
        return n;
    }
    constexpr uint8_t Bits() const { return m_bits; }
    constexpr bool operator==(const TButtonSet&) const = default;

private:
    // nbPreview has number 2 and so bit 4; all four buttons together give 15.
    static constexpr uint8_t Bit(TSearchBtn b) { return static_cast<uint8_t>(1u << ButtonNumber(b)); }
    uint8_t m_bits = 0;
};

} // namespace tabwell::components
