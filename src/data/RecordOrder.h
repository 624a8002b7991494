#pragma once

#include "data/IndexDef.h"
#include "data/KeyComparator.h"
#include "data/TableSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tabwell::data {

// The order a table's records are walked in: the natural order, or the record numbers of the source sorted
// by an index. An order is never changed once built, so it is shared with whoever reads it (the export's
// workers, another table open on the same file) while a new one is built. The key searches of the visible
// window (ranges, master restrictions, finding a record) run over it.
class RecordOrder
{
public:
    using Numbers = std::vector<uint32_t>;
    // Puts the prepared key of one record into `out`, for the searches over the order.
    using KeyReader = std::function<void(uint32_t record, std::vector<KeyPart>& out)>;

    // Records 0 .. count - 1 of `source` sorted by `def` as `comparator` compares their keys, equal keys in
    // natural order. A big table is read and sorted on several threads (through the source's clones).
    static std::shared_ptr<const Numbers> Compute(TableSource& source, const IndexDef& def,
                                                  const KeyComparator& comparator, uint32_t count);

    // Back to the natural order.
    void UseNatural();
    void Use(std::shared_ptr<const Numbers> numbers);
    bool Sorted() const { return m_sorted; }
    // The sorted record numbers; nullptr in the natural order.
    std::shared_ptr<const Numbers> Shared() const { return m_sorted ? m_numbers : nullptr; }
    size_t Size() const { return m_numbers ? m_numbers->size() : 0; }

    uint32_t RecordAt(int64_t absolute) const
    {
        return m_sorted ? (*m_numbers)[static_cast<size_t>(absolute)] : static_cast<uint32_t>(absolute);
    }

    // The first absolute position in [begin, end) whose key compares >= (with `after`, >) `key`.
    int64_t LowerBound(const KeyReader& read, const KeyComparator& comparator,
                       const std::vector<KeyPart>& key, int64_t begin, int64_t end, bool after) const;
    // The part [begin, end) of [from, to) whose keys lie from `low` to `high`, both included.
    struct Window
    {
        int64_t begin = 0;
        int64_t end = 0;
    };
    Window Restrict(const KeyReader& read, const KeyComparator& comparator, const std::vector<KeyPart>& low,
                    const std::vector<KeyPart>& high, int64_t from, int64_t to) const;
    // The absolute position of `record` in [begin, end) of the sorted order, -1 when it is not there. Equal
    // keys are in natural order, so the key and then the record number find the one position.
    int64_t Find(const KeyReader& read, const KeyComparator& comparator, uint32_t record, int64_t begin,
                 int64_t end) const;

private:
    std::shared_ptr<const Numbers> m_numbers;
    bool m_sorted = false;
    mutable std::vector<KeyPart> m_probe; // scratch of the searches, kept to spare allocations
};

} // namespace tabwell::data
