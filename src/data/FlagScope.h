#pragma once

namespace tabwell::data {

// Sets a flag for the length of a scope and clears it however the scope is left, for "this object is busy
// with its own update" flags that calls back into the object look at.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace tabwell::data
