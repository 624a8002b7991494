#pragma once

#include <algorithm>
#include <vector>

namespace tabwell::data {

// The lists that tie the engine's objects to their owners (a table's data sources, a data source's links):
// each member once, in the order it joined.

template <class Member>
void AddMember(std::vector<Member*>& list, Member* member)
{
    if (std::find(list.begin(), list.end(), member) == list.end())
        list.push_back(member);
}

template <class Member>
void RemoveMember(std::vector<Member*>& list, Member* member)
{
    list.erase(std::remove(list.begin(), list.end(), member), list.end());
}

// Moves `member` from the list of `owner` to that of `next` and points `owner` at `next`; false when it
// points there already. Either owner may be nullptr.
template <class Owner, class Member>
bool MoveMember(Owner*& owner, Owner* next, std::vector<Member*> Owner::*list, Member* member)
{
    if (next == owner)
        return false;
    if (owner)
        RemoveMember(owner->*list, member);
    owner = next;
    if (owner)
        AddMember(owner->*list, member);
    return true;
}

} // namespace tabwell::data
