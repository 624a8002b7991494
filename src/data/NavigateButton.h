#pragma once

#include <cstdint>
#include <initializer_list>

namespace tabwell::data {

// The ten buttons of a navigator, in their order; a set of them is a bit set with bit 0 = First.
enum class NavigateButton
{
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
};

inline constexpr int kNavigateButtonCount = 10;

// A set of navigator buttons; its value is the bit set as it is stored with a form.
class NavigateButtons
{
public:
    constexpr NavigateButtons() = default;
    constexpr explicit NavigateButtons(uint16_t bits) : m_bits(bits & 0x3FF) {}
    constexpr NavigateButtons(std::initializer_list<NavigateButton> buttons)
    {
        for (NavigateButton b : buttons)
            m_bits |= Bit(b);
    }
    static constexpr NavigateButtons All() { return NavigateButtons(0x3FF); }
    // Every button but Cancel (Post included): the browsing set.
    static constexpr NavigateButtons AllButCancel()
    {
        return NavigateButtons(0x3FF & ~Bit(NavigateButton::Cancel));
    }

    constexpr uint16_t Bits() const { return m_bits; }
    constexpr bool Contains(NavigateButton b) const { return (m_bits & Bit(b)) != 0; }
    constexpr bool operator==(const NavigateButtons&) const = default;

private:
    static constexpr uint16_t Bit(NavigateButton b)
    {
        return static_cast<uint16_t>(1u << static_cast<int>(b));
    }
    uint16_t m_bits = 0;
};

} // namespace tabwell::data
