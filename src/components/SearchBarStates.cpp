/*
 * Decides which buttons and whether the chooser are enabled, and holds the rules for write access,
 * hint texts and arrow keys. The three updates depend on nothing but the situation passed in, and
 * the one for a link change ends in the result of the editing update. Hints and steps work on
 * button numbers and so rely on the order of TSearchBtn.
 */
#include "components/SearchBarStates.h"

#include <filesystem>
#include <unistd.h>

namespace tabwell::components {

namespace {

bool Editing(data::DataSetState state)
{
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}

constexpr const char* kDefaultHints[kSearchButtonCount] = {"Datensatz suchen", "Bildschirmliste",
                                                           "Druckvorschau", "Drucken"};

} // namespace

BarStates UpdateOnDataChange(const BarSituation& s)
{
    const bool base = s.barEnabled && s.linkActive && s.mayModify && !Editing(s.state);
    BarStates out;
    // The index name counts for the search button here, while the editing update does not look at
    // it.
    out.buttons = {base && !s.indexNameEmpty, base, base && s.menuPreview, base && s.menuPrint};
    out.chooser = base;
    return out;
}

BarStates UpdateOnEditChange(const BarSituation& s)
{
    bool e = s.barEnabled && s.linkActive && s.mayModify;
    if (!s.hasTable || Editing(s.state))
        e = false;
    // linkEditing also covers key entry, which Editing() does not test for.
    const bool f = e && !s.linkEditing;
    BarStates out;
    out.buttons = {f, f, f && s.menuPreview, f && s.menuPrint};
    out.chooser = f;
    return out;
}

BarStates UpdateOnLinkChange(const BarSituation& s)
{
    if (!s.barEnabled || !s.linkActive) {
        BarStates off;
        off.buttons = {false, false, false, false};
        off.chooser = false;
        return off;
    }
    // The data-change update runs first; the editing update then sets every flag again and stands.
    (void)UpdateOnDataChange(s);
    return UpdateOnEditChange(s);
}

bool TableMayBeModified(const data::Table& table)
{
    if (!table.Active())
        return false;
    const std::filesystem::path file(table.FilePath());
    // access returns 0 when writing is allowed; a table without a path counts as not modifiable.
    if (file.empty() || ::access(file.c_str(), W_OK) != 0)
        return false;
    // Every change replaces the file by a rename beside it, so a folder the user cannot write holds the file
    // fast as well.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // For a bare file name the folder is ".", because access fails on an empty path.
    return ::access(folder.c_str(), W_OK) == 0;
}

const char* DefaultHint(TSearchBtn button)
{
    return kDefaultHints[ButtonNumber(button)];
}

std::array<std::string, kSearchButtonCount> ApplyHints(const std::vector<std::string>& hints)
{
    std::array<std::string, kSearchButtonCount> out;
    for (int i = 0; i < kSearchButtonCount; ++i)
        out[static_cast<size_t>(i)] = kDefaultHints[i];
    for (size_t i = 0; i < hints.size() && i < out.size(); ++i) {
        if (!hints[i].empty())
            out[i] = hints[i];
    }
    return out;
}

TSearchBtn StepCurrentButton(TSearchBtn current, TButtonSet visible, StepDirection direction)
{
    int n = ButtonNumber(current);
    if (direction == StepDirection::Right) {
        // From nbSearch with nbList and nbPreview hidden, n runs through 1 and 2 and stops at 3,
        // nbPrint, visible or not. Starting at nbPrint, the loop does not run and the button
        // stays.
        while (n < ButtonNumber(TSearchBtn::nbPrint)) {
            ++n;
            if (visible.Contains(static_cast<TSearchBtn>(n)))
                break;
        }
    } else {
        while (n > ButtonNumber(TSearchBtn::nbSearch)) {
            --n;
            if (visible.Contains(static_cast<TSearchBtn>(n)))
                break;
        }
    }
    return static_cast<TSearchBtn>(n);
}

} // namespace tabwell::components
