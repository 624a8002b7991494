/*
 * Passes the data link's three notifications on to the search bar, and drops them once ForgetBar
 * has cleared the pointer.
 */
#include "components/ui/TSrchDataLink.h"

#include "components/ui/TDBSearchBar.h"

namespace tabwell::components::ui {

void TSrchDataLink::ActiveChanged()
{
    if (m_bar)
        m_bar->UpdateOnLinkChange();
}

void TSrchDataLink::DataSetChanged()
{
    if (m_bar)
        m_bar->DataSetChanged();
}

void TSrchDataLink::EditingChanged()
{
    if (m_bar)
        m_bar->UpdateOnEditChange();
}

} // namespace tabwell::components::ui
