/*
 * Table of the sort views for the main window: each entry holds the view's Sort-menu item name,
 * its Ctrl+Alt key and a member pointer to its group page in TMainControls. A compile-time check
 * keeps the entries in view order, so an entry's index equals its view id, and SortViewPage
 * indexes the table by view and resolves the page against one window's controls.
 */
#include "app/SortViewControls.h"

namespace
{

using SortView::Id;
using C = TMainControls;

constexpr std::array<TSortViewControl, SortViewCount> kControls = {{
    {Id::Name, "m_Sort_Name", Qt::Key_N, nullptr},
    {Id::Stock, "m_Sort_Bestand", Qt::Key_B, &C::TSFlaschen},
    {Id::Producer, "m_Sort_Erzeuger", Qt::Key_E, &C::TSAdress},
    {Id::Region, "m_Sort_Gebiet", Qt::Key_G, &C::TSDetails},
    {Id::Merchant, "m_Sort_Haendler", Qt::Key_H, &C::TSAdress},
    {Id::Vintage, "m_Sort_Jahrgang", Qt::Key_J, &C::TSJahrgang},
    {Id::PurchasePrice, "m_Sort_Kaufpreis", Qt::Key_P, &C::TSLeer},
    {Id::StoragePlace, "m_Sort_Lagerplatz", Qt::Key_Z, &C::TSLeer},
    {Id::Country, "m_Sort_Land", Qt::Key_L, &C::TSLand},
    {Id::Predicate, "m_Sort_Praedikat", Qt::Key_K, &C::TSLeer},
    {Id::Grape, "m_Sort_Rebsorte", Qt::Key_R, &C::TSDetails},
    {Id::Dishes, "m_Sort_Speisen", Qt::Key_S, &C::TSRegeln},
    {Id::IdealYear, "m_Sort_Trinkreife", Qt::Key_T, &C::TSStatistik},
    {Id::Kind, "m_Sort_Weinart", Qt::Key_A, &C::TSDetails},
    {Id::WineType, "m_Sort_Weintyp", Qt::Key_W, &C::TSLeer},
}};

constexpr bool InViewOrder()
{
    for (size_t i = 0; i < kControls.size(); ++i)
        if (int(kControls[i].View) != int(i))
            return false;
    return true;
}
// Breaks the build when an entry is moved or swapped.
static_assert(InViewOrder(), "one entry per view, in the order of the view box");

} // namespace

const std::array<TSortViewControl, SortViewCount> SortViewControls = kControls;

QWidget *SortViewPage(const TMainControls &controls, int view)
{
    if (view < 0 || view >= SortViewCount)
        return nullptr;
    QWidget *TMainControls::*page = SortViewControls[size_t(view)].Page;
    // For example, view 5 (Vintage) yields that window's TSJahrgang, while view 0 (Name) has no
    // page and yields nullptr.
    return page ? controls.*page : nullptr;
}
