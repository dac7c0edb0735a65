// The sort views of the result tree by their place in the view box CBAnsicht. The settings
// keep the view shown at start by this number (DefSortBy), so the numbers never change.
#pragma once

namespace SortView
{
enum Id : int {
    Name = 0,
    Stock = 1,
    Producer = 2,
    Region = 3,
    Merchant = 4,
    Vintage = 5,
    PurchasePrice = 6,
    StoragePlace = 7,
    Country = 8,
    Predicate = 9,
    Grape = 10,
    Dishes = 11,
    IdealYear = 12,
    Kind = 13,
    WineType = 14,
};
} // namespace SortView
