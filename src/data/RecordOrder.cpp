#include "data/RecordOrder.h"

#include "platform/Collation.h"
#include "platform/Cores.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tabwell::data {

namespace {

// A record's place in the sort: a 128-bit prefix of its first key field that orders the same way the
// comparator does, so most comparisons never touch the full keys (which lie all over memory).
struct SortEntry
{
    uint64_t prefix;
    uint64_t prefix2;
    uint32_t record;
    uint8_t rank;
    bool exact; // the prefix is the whole key: equal prefixes are equal keys
};

uint64_t OrderedBits(double value)
{
    if (value == 0.0)
        value = 0.0; // -0 is 0
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & (uint64_t{1} << 63)) ? ~bits : bits | (uint64_t{1} << 63);
}

// The 16 bytes of a text from `offset` on as two words that order as the bytes do (zeros past its end).
void TextPrefix(const std::string& text, uint64_t& hi, uint64_t& lo, size_t offset = 0)
{
    hi = 0;
    lo = 0;
    for (size_t i = 0; i < 16; ++i) {
        uint64_t& word = i < 8 ? hi : lo;
        word = word << 8 | (offset + i < text.size() ? static_cast<unsigned char>(text[offset + i]) : 0u);
    }
}

// A record's entry for its (first) key part: the part's rank among the kinds of keys and a prefix that
// orders as the comparator does. Numbers go by their integer bits when `integers` (a field of whole numbers
// alone), else by their doubles' bits.
SortEntry EntryOf(uint32_t record, const KeyPart& k, bool integers, const KeyComparator& comparator)
{
    SortEntry e{0, 0, record, 0, true};
    switch (k.kind) {
    case KeyPart::Class::Lowest:
        e.rank = 0;
        break;
    case KeyPart::Class::Blank:
        e.rank = 1;
        break;
    case KeyPart::Class::Whole:
    case KeyPart::Class::Real:
        e.rank = 2;
        if (integers) {
            e.prefix = static_cast<uint64_t>(k.integer) ^ (uint64_t{1} << 63);
        } else {
            // Doubles compare as their ordered bits do (0 and -0 made one); a whole number compares as its
            // double, which is exact only up to 2^53.
            e.prefix = OrderedBits(k.real);
            constexpr int64_t kExactDouble = int64_t{1} << 53;
            if (k.kind == KeyPart::Class::Whole && (k.integer > kExactDouble || k.integer < -kExactDouble))
                e.exact = false;
        }
        break;
    case KeyPart::Class::Text:
    case KeyPart::Class::Bytes:
        e.rank = k.kind == KeyPart::Class::Text ? 3 : 4;
        if (k.kind == KeyPart::Class::Text && comparator.International())
            platform::InternationalPrefix(k.text, e.prefix, e.prefix2);
        else
            TextPrefix(k.text, e.prefix, e.prefix2);
        e.exact = false;
        break;
    case KeyPart::Class::Highest:
        e.rank = 5;
        break;
    }
    return e;
}

// The sort of the entries: by the prefixes, then, where they do not decide, by the comparator on the whole
// keys (parts to a key, at the entries' record fields), then by the record field. A total order, so the
// result is the stable sort's. Without keys the prefixes and the record field alone decide.
struct EntryLess
{
    const KeyComparator& comparator;
    const KeyPart* keys;
    size_t parts;

    bool operator()(const SortEntry& a, const SortEntry& b) const
    {
        int c = 0;
        if (a.rank != b.rank)
            c = a.rank < b.rank ? -1 : 1;
        else if (a.prefix != b.prefix)
            c = a.prefix < b.prefix ? -1 : 1;
        else if (a.prefix2 != b.prefix2)
            c = a.prefix2 < b.prefix2 ? -1 : 1;
        if (c != 0)
            return comparator.Descending() ? c > 0 : c < 0;
        if (keys && !(a.exact && b.exact)) {
            c = comparator.CompareKeys(&keys[static_cast<size_t>(a.record) * parts],
                                       &keys[static_cast<size_t>(b.record) * parts], parts);
            if (c != 0)
                return c < 0;
        }
        return a.record < b.record;
    }
};

// Below this many records an order is computed on the calling thread alone.
constexpr uint32_t kParallelRecords = 1u << 16;
constexpr int kMaxOrderThreads = 8;

int OrderThreads(uint32_t count)
{
    if (count < kParallelRecords)
        return 1;
    return std::clamp(platform::UsableCores(), 1, kMaxOrderThreads);
}

// The first record of piece i of n over count records (piece n is the end).
uint32_t PieceStart(uint32_t count, int i, int n)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(count) * static_cast<uint64_t>(i) /
                                 static_cast<uint64_t>(n));
}

// The records 0 .. count - 1 in pieces, each read through a reader of its own: piece 0 through the table's
// own, the others through copies. A reader that makes no copies leaves one piece, so every record is read on
// the calling thread. Made once for all the ways an order is tried.
class PieceReaders
{
public:
    PieceReaders(TableSource& table, uint32_t count)
        : m_table(table), m_count(count), m_pieces(OrderThreads(count))
    {
        for (int i = 1; i < m_pieces; ++i) {
            std::unique_ptr<TableSource> copy = table.Clone();
            if (!copy) {
                m_pieces = 1;
                m_copies.clear();
                return;
            }
            m_copies.push_back(std::move(copy));
        }
    }
    int Pieces() const { return m_pieces; }
    TableSource& Reader(int i) { return i == 0 ? m_table : *m_copies[static_cast<size_t>(i) - 1]; }
    TableSource& Table() { return m_table; }
    uint32_t From(int i) const { return PieceStart(m_count, i, m_pieces); }
    uint32_t To(int i) const { return PieceStart(m_count, i + 1, m_pieces); }

private:
    TableSource& m_table;
    uint32_t m_count;
    int m_pieces;
    std::vector<std::unique_ptr<TableSource>> m_copies;
};

// Runs work(0) .. work(n - 1), work(0) on the calling thread and the rest on threads of their own; an
// error of the lowest-numbered piece that failed is passed on once all have ended.
void RunPieces(int n, const std::function<void(int)>& work)
{
    std::vector<std::exception_ptr> errors(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    const auto guarded = [&](int i) {
        try {
            work(i);
        } catch (...) {
            errors[static_cast<size_t>(i)] = std::current_exception();
        }
    };
    for (int i = 1; i < n; ++i) {
        try {
            threads.emplace_back(guarded, i);
        } catch (const std::system_error&) {
            guarded(i); // no thread to be had: this one does the piece
        }
    }
    guarded(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// Sorts by a strict total order on several threads: pieces sorted apart, then merged pairwise. A total
// order has one sorted result, so it is the one a single sort gives.
template <typename T, typename Less>
void ParallelSort(std::vector<T>& items, Less less, int threads)
{
    const size_t n = items.size();
    if (threads <= 1 || n < kParallelRecords) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (int i = 0; i <= threads; ++i)
        bounds.push_back(n * static_cast<size_t>(i) / static_cast<size_t>(threads));
    RunPieces(threads, [&](int i) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(bounds[static_cast<size_t>(i)]),
                  items.begin() + static_cast<std::ptrdiff_t>(bounds[static_cast<size_t>(i) + 1]), less);
    });
    std::vector<T> buffer(n);
    while (bounds.size() > 2) {
        std::vector<size_t> merged;
        const int pairs = static_cast<int>((bounds.size() - 1) / 2);
        const bool odd = (bounds.size() - 1) % 2 == 1;
        RunPieces(pairs + (odd ? 1 : 0), [&](int p) {
            const size_t a = bounds[static_cast<size_t>(2 * p)];
            if (p == pairs) { // the last piece has no partner: it is copied over
                std::copy(items.begin() + static_cast<std::ptrdiff_t>(a), items.end(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(a));
                return;
            }
            const size_t m = bounds[static_cast<size_t>(2 * p + 1)];
            const size_t b = bounds[static_cast<size_t>(2 * p + 2)];
            std::merge(items.begin() + static_cast<std::ptrdiff_t>(a),
                       items.begin() + static_cast<std::ptrdiff_t>(m),
                       items.begin() + static_cast<std::ptrdiff_t>(m),
                       items.begin() + static_cast<std::ptrdiff_t>(b),
                       buffer.begin() + static_cast<std::ptrdiff_t>(a), less);
        });
        for (size_t i = 0; i < bounds.size(); i += 2)
            merged.push_back(bounds[i]);
        if (merged.back() != n)
            merged.push_back(n);
        bounds = std::move(merged);
        items.swap(buffer);
    }
}

// Whether two entries have the same rank and prefixes.
bool SamePrefix(const SortEntry& a, const SortEntry& b)
{
    return a.rank == b.rank && a.prefix == b.prefix && a.prefix2 == b.prefix2;
}

// Entries of a one-field key sorted by rank and prefix alone, their texts compared in the binary order: each
// run of equal prefixes of texts that go on is sorted by their next 16 bytes, and so on; where the texts end
// within the bytes compared (or go on for very long) the comparator orders the run.
void SortRunsFrom(const KeyComparator& comparator, const std::vector<KeyPart>& keys, SortEntry* begin,
                  SortEntry* end, size_t offset)
{
    constexpr size_t kLongest = 256;
    for (SortEntry* run = begin; run < end;) {
        SortEntry* runEnd = run + 1;
        while (runEnd < end && SamePrefix(*run, *runEnd))
            ++runEnd;
        bool exact = true;
        bool further = false; // a text of the run goes on past the bytes compared
        for (SortEntry* e = run; e < runEnd; ++e) {
            exact = exact && e->exact;
            further = further || keys[e->record].text.size() > offset + 16;
        }
        if (runEnd - run > 1 && !exact) {
            if (further && offset + 16 < kLongest) {
                for (SortEntry* e = run; e < runEnd; ++e)
                    TextPrefix(keys[e->record].text, e->prefix, e->prefix2, offset + 16);
                std::sort(run, runEnd, EntryLess{comparator, nullptr, 1});
                SortRunsFrom(comparator, keys, run, runEnd, offset + 16);
            } else {
                std::sort(run, runEnd, EntryLess{comparator, keys.data(), 1});
            }
        }
        run = runEnd;
    }
}

void SortTiesByLaterBytes(const KeyComparator& comparator, const std::vector<KeyPart>& keys,
                          std::vector<SortEntry>& entries, int threads)
{
    // Each piece takes the runs that start in it; the bounds are found before any piece changes its entries.
    const size_t n = entries.size();
    std::vector<size_t> bounds(static_cast<size_t>(threads) + 1);
    for (size_t i = 0; i < bounds.size(); ++i) {
        size_t at = n * i / static_cast<size_t>(threads);
        while (at > 0 && at < n && SamePrefix(entries[at - 1], entries[at]))
            ++at;
        bounds[i] = at;
    }
    RunPieces(threads, [&](int i) {
        const size_t from = bounds[static_cast<size_t>(i)];
        const size_t to = bounds[static_cast<size_t>(i) + 1];
        if (from < to)
            SortRunsFrom(comparator, keys, entries.data() + from, entries.data() + to, 0);
    });
}

void SortKeys(const KeyComparator& comparator, const std::vector<KeyPart>& keys, size_t parts, uint32_t count,
              RecordOrder::Numbers& order)
{
    const int threads = OrderThreads(count);
    // A field holds one kind of number, but a float field of whole values must still not be taken for
    // an integer one: mixed kinds compare as doubles.
    bool whole = false;
    bool real = false;
    for (uint32_t r = 0; r < count; ++r) {
        const KeyPart::Class c = keys[static_cast<size_t>(r) * parts].kind;
        whole = whole || c == KeyPart::Class::Whole;
        real = real || c == KeyPart::Class::Real;
    }
    std::vector<SortEntry> entries(count);
    const auto prepareEntries = [&](uint32_t from, uint32_t to) {
        for (uint32_t r = from; r < to; ++r) {
            entries[r] = EntryOf(r, keys[static_cast<size_t>(r) * parts], whole && !real, comparator);
            entries[r].exact = entries[r].exact && parts == 1;
        }
    };
    RunPieces(threads, [&](int i) {
        prepareEntries(PieceStart(count, i, threads), PieceStart(count, i + 1, threads));
    });
    // Texts in the binary order compare as their bytes: ties of the prefixes go to the next bytes.
    if (parts == 1 && !comparator.International()) {
        ParallelSort(entries, EntryLess{comparator, nullptr, parts}, threads);
        SortTiesByLaterBytes(comparator, keys, entries, threads);
    } else {
        ParallelSort(entries, EntryLess{comparator, keys.data(), parts}, threads);
    }
    order.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = entries[i].record;
}

// Prepares the key of a record under an index through one reader: the key fields' values, or the one value
// computed from them.
class RecordKey
{
public:
    RecordKey(TableSource& source, const IndexDef& def, const KeyComparator& comparator)
        : m_source(source), m_def(def), m_comparator(comparator), m_computedFrom(def.fields.size())
    {
    }
    static size_t Parts(const IndexDef& def) { return def.computedKey ? 1 : def.fields.size(); }

    // Puts the Parts(def) values of record r's key into out, as they are before they are prepared.
    void Read(uint32_t r, Value* out)
    {
        const uint8_t* rec = m_source.Record(r);
        if (m_def.computedKey) {
            for (size_t p = 0; p < m_def.fields.size(); ++p)
                m_source.Read(rec, m_def.fields[p], m_computedFrom[p]);
            m_def.computedKey->Compute(m_computedFrom.data(), out[0]);
            return;
        }
        for (size_t p = 0; p < m_def.fields.size(); ++p)
            m_source.Read(rec, m_def.fields[p], out[p]);
    }

    // Puts the Parts(def) prepared fields of record r's key into out.
    void Prepare(uint32_t r, KeyPart* out)
    {
        if (m_def.computedKey) {
            Read(r, &m_value);
            m_comparator.Prepare(m_value, out[0]);
            return;
        }
        const uint8_t* rec = m_source.Record(r);
        for (size_t p = 0; p < m_def.fields.size(); ++p) {
            m_source.Read(rec, m_def.fields[p], m_value);
            m_comparator.Prepare(m_value, out[p]);
        }
    }

private:
    TableSource& m_source;
    const IndexDef& m_def;
    const KeyComparator& m_comparator;
    std::vector<Value> m_computedFrom;
    Value m_value;
};

// The prepared keys of records 0 .. count - 1 under def, parts to a record.
void ReadKeys(PieceReaders& readers, const IndexDef& def, const KeyComparator& comparator,
              std::vector<KeyPart>& keys, size_t parts)
{
    RunPieces(readers.Pieces(), [&](int i) {
        RecordKey key(readers.Reader(i), def, comparator);
        for (uint32_t r = readers.From(i); r < readers.To(i); ++r)
            key.Prepare(r, &keys[static_cast<size_t>(r) * parts]);
    });
}

// The order of a key of one number field, straight from the records' keys; false (nothing done) for a key of
// another kind, which SortKeys orders.
bool OrderByNumbers(PieceReaders& readers, const IndexDef& def, const KeyComparator& comparator,
                    uint32_t count, RecordOrder::Numbers& order)
{
    // A key of one number field: each record's place is its key's bits and its record number, so the keys
    // themselves need not be kept. A field of texts, or one that mixes whole and fractional numbers (where
    // whole values compare as doubles), takes the general way.
    const FieldKind kind = def.computedKey
                               ? def.computedKey->ResultKind()
                               : readers.Table().Fields()[static_cast<size_t>(def.fields[0])].kind;
    if (kind == FieldKind::String || IsBlobKind(kind) || kind == FieldKind::Bytes ||
        kind == FieldKind::VarBytes || kind == FieldKind::Unknown)
        return false;
    const int threads = readers.Pieces();
    // Each record's key as it is (an integer, or a double's bits); a blank key is marked apart. Doubles that
    // are all whole (as number fields of whole numbers give them) order as the integers they are.
    constexpr double kExactDouble = 9007199254740992.0; // 2^53
    std::vector<uint64_t> bits(count);
    std::vector<uint8_t> blank(count);
    struct Seen
    {
        uint8_t kinds = 0;      // 1 whole, 2 real, 4 anything else
        bool fractions = false; // a real that is no whole number (or too big to be taken for one)
        int64_t low = INT64_MAX;
        int64_t high = INT64_MIN;
    };
    std::vector<Seen> seen(static_cast<size_t>(threads));
    RunPieces(threads, [&](int i) {
        RecordKey reader(readers.Reader(i), def, comparator);
        const uint32_t to = readers.To(i);
        KeyPart key;
        Seen& piece = seen[static_cast<size_t>(i)];
        for (uint32_t r = readers.From(i); r < to && !(piece.kinds & 4); ++r) {
            reader.Prepare(r, &key);
            blank[r] = key.kind == KeyPart::Class::Blank;
            int64_t whole = 0;
            if (key.kind == KeyPart::Class::Whole) {
                piece.kinds |= 1;
                whole = key.integer;
                bits[r] = static_cast<uint64_t>(key.integer);
            } else if (key.kind == KeyPart::Class::Real) {
                piece.kinds |= 2;
                std::memcpy(&bits[r], &key.real, sizeof key.real);
                if (std::trunc(key.real) != key.real || std::fabs(key.real) >= kExactDouble)
                    piece.fractions = true;
                else
                    whole = static_cast<int64_t>(key.real);
            } else if (key.kind != KeyPart::Class::Blank) {
                piece.kinds |= 4;
            }
            if (!blank[r]) {
                piece.low = std::min(piece.low, whole);
                piece.high = std::max(piece.high, whole);
            }
        }
    });
    Seen all;
    for (const Seen& piece : seen) {
        all.kinds |= piece.kinds;
        all.fractions = all.fractions || piece.fractions;
        all.low = std::min(all.low, piece.low);
        all.high = std::max(all.high, piece.high);
    }
    if ((all.kinds & 4) || all.kinds == 3)
        return false;
    const bool reals = all.kinds == 2;
    const auto wholeOf = [reals](uint64_t b) {
        if (!reals)
            return static_cast<int64_t>(b);
        double d;
        std::memcpy(&d, &b, sizeof d);
        return static_cast<int64_t>(d);
    };
    const bool descending = comparator.Descending();
    const bool narrow = all.low > all.high ||
                        (!all.fractions && static_cast<uint64_t>(all.high) - static_cast<uint64_t>(all.low) <
                                               uint64_t{UINT32_MAX} - 1);
    if (narrow) {
        // Whole keys of a range narrower than 32 bits: a key's place in the range and its record number in
        // one word, so that the words sort as the records do (blanks first, or last in a descending order).
        for (uint32_t r = 0; r < count; ++r) {
            uint64_t place = 0;
            if (blank[r])
                place = descending ? UINT32_MAX : 0;
            else if (descending)
                place = static_cast<uint64_t>(all.high) - static_cast<uint64_t>(wholeOf(bits[r]));
            else
                place = static_cast<uint64_t>(wholeOf(bits[r])) - static_cast<uint64_t>(all.low) + 1;
            bits[r] = place << 32 | r;
        }
        blank = {};
        ParallelSort(bits, std::less<uint64_t>(), threads);
        order.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            order[i] = static_cast<uint32_t>(bits[i]);
        return true;
    }
    std::vector<SortEntry> entries(count);
    for (uint32_t r = 0; r < count; ++r) {
        uint64_t prefix = 0;
        if (!blank[r] && reals) {
            double d;
            std::memcpy(&d, &bits[r], sizeof d);
            prefix = OrderedBits(d);
        } else if (!blank[r]) {
            prefix = bits[r] ^ (uint64_t{1} << 63);
        }
        entries[r] = SortEntry{prefix, 0, r, static_cast<uint8_t>(blank[r] ? 1 : 2), true};
    }
    bits = {};
    blank = {};
    // Every key is its entry: equal entries are equal keys, and the record number breaks the tie.
    ParallelSort(entries, EntryLess{comparator, nullptr, 1}, threads);
    order.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = entries[i].record;
    return true;
}

// Appends the values of a key to `out` in a form that is the same for two keys exactly when their values
// are as the comparator sees them: the type of each, then what of it the comparator prepares.
void AppendValueBytes(const Value* values, size_t n, std::string& out)
{
    const auto append = [&out](const auto& item) {
        out.append(reinterpret_cast<const char*>(&item), sizeof item);
    };
    for (size_t p = 0; p < n; ++p) {
        const Value& v = values[p];
        out.push_back(static_cast<char>(v.type));
        switch (v.type) {
        case ValueType::Null:
            break;
        case ValueType::Integer:
        case ValueType::Boolean:
            append(v.integer);
            break;
        case ValueType::Float:
            append(v.real);
            break;
        case ValueType::Date:
        case ValueType::Time:
        case ValueType::DateTime:
            append(v.dateTime.day);
            append(v.dateTime.ms);
            break;
        case ValueType::String:
        case ValueType::Bytes:
            append(static_cast<uint32_t>(v.text.size()));
            out.append(v.text);
            break;
        }
    }
}

// Most keys of a real table repeat (a quantity, a name, a place): the order of their few distinct values is
// all that needs the comparator, and each record then goes straight to its place behind the records with
// the same key that come before it. Each piece of the records numbers the distinct keys it meets; a piece
// that meets more than a few gives up, and so do the others, and the caller sorts every record instead.
class DistinctKeyOrder
{
public:
    // Numbers the keys by their first `numbered` parts; where those are fewer than the key's, the records of
    // each first part are then sorted by the whole key.
    DistinctKeyOrder(PieceReaders& readers, const IndexDef& def, const KeyComparator& comparator,
                     uint32_t count, size_t numbered)
        : m_readers(readers), m_def(def), m_comparator(comparator), m_count(count),
          m_parts(RecordKey::Parts(def)), m_numbered(numbered), m_threads(readers.Pieces())
    {
    }

    // False, with nothing done, when the keys are too many.
    bool Build(RecordOrder::Numbers& order)
    {
        m_pieces.resize(static_cast<size_t>(m_threads));
        m_ids.resize(m_count);
        RunPieces(m_threads, [&](int i) { Number(m_readers.Reader(i), i); });
        if (m_tooMany.load(std::memory_order_relaxed))
            return false;
        // Every piece read to its end or to its first failure: the lowest piece's is the first record that
        // fails in natural order.
        for (const Piece& piece : m_pieces) {
            if (piece.error)
                std::rethrow_exception(piece.error);
        }
        const uint32_t ranks = RankKeys();
        Place(ranks, order);
        if (m_numbered < m_parts)
            SortWithinRanks(order);
        return true;
    }

private:
    // Below this many distinct keys in a piece the way pays whatever the piece's size; the ids are 16 bits.
    static constexpr size_t kFewKeys = 256;
    static constexpr size_t kMaxKeys = 65535;

    struct Piece
    {
        std::unordered_map<std::string, uint16_t> ids;
        std::vector<KeyPart> keys;   // the distinct keys, m_numbered parts to a key, by id
        std::vector<uint32_t> ranks; // each id's place among the distinct keys of all pieces
        std::exception_ptr error;
    };

    void Number(TableSource& source, int i)
    {
        Piece& piece = m_pieces[static_cast<size_t>(i)];
        const uint32_t from = m_readers.From(i);
        const uint32_t to = m_readers.To(i);
        const size_t most = std::min(kMaxKeys, kFewKeys + (to - from) / 32);
        RecordKey reader(source, m_def, m_comparator);
        std::vector<Value> values(m_parts);
        std::string bytes;
        try {
            for (uint32_t r = from; r < to; ++r) {
                if ((r & 4095) == 0 && m_tooMany.load(std::memory_order_relaxed))
                    return;
                // The whole key is read, so that a record that cannot be read fails here as in the other
                // ways; only a key not met before is prepared.
                reader.Read(r, values.data());
                bytes.clear();
                AppendValueBytes(values.data(), m_numbered, bytes);
                auto found = piece.ids.find(bytes);
                if (found == piece.ids.end()) {
                    if (piece.ids.size() >= most) {
                        m_tooMany.store(true, std::memory_order_relaxed);
                        return;
                    }
                    found = piece.ids.emplace(bytes, static_cast<uint16_t>(piece.ids.size())).first;
                    for (size_t p = 0; p < m_numbered; ++p)
                        m_comparator.Prepare(values[p], piece.keys.emplace_back());
                }
                m_ids[r] = found->second;
            }
        } catch (...) {
            piece.error = std::current_exception();
        }
    }

    // Sorts the distinct keys of all pieces by the comparator; keys that compare equal share a rank, so their
    // records keep their natural order among each other. Returns the number of ranks.
    uint32_t RankKeys()
    {
        struct Distinct
        {
            const KeyPart* key;
            uint32_t* rank;
        };
        std::vector<Distinct> all;
        for (Piece& piece : m_pieces) {
            piece.ranks.resize(piece.ids.size());
            for (size_t id = 0; id < piece.ids.size(); ++id)
                all.push_back({&piece.keys[id * m_numbered], &piece.ranks[id]});
        }
        std::sort(all.begin(), all.end(), [&](const Distinct& a, const Distinct& b) {
            return m_comparator.CompareKeys(a.key, b.key, m_numbered) < 0;
        });
        uint32_t rank = 0;
        for (size_t k = 0; k < all.size(); ++k) {
            if (k > 0 && m_comparator.CompareKeys(all[k - 1].key, all[k].key, m_numbered) != 0)
                ++rank;
            *all[k].rank = rank;
        }
        return all.empty() ? 0 : rank + 1;
    }

    // Counts each piece's records of every rank, then puts them in place, each piece in a part of the order
    // of its own: for every rank the records of the lower pieces come first, and within a piece they go in
    // natural order.
    void Place(uint32_t ranks, RecordOrder::Numbers& order)
    {
        const auto n = static_cast<size_t>(m_threads);
        std::vector<uint32_t> next(n * ranks,
                                   0); // piece i's counts, then its next place, at [i * ranks + rank]
        RunPieces(m_threads, [&](int i) {
            const Piece& piece = m_pieces[static_cast<size_t>(i)];
            uint32_t* counts = next.data() + static_cast<size_t>(i) * ranks;
            const uint32_t to = m_readers.To(i);
            for (uint32_t r = m_readers.From(i); r < to; ++r)
                ++counts[piece.ranks[m_ids[r]]];
        });
        uint32_t at = 0;
        m_rankStarts.assign(ranks + 1, m_count);
        for (uint32_t rank = 0; rank < ranks; ++rank) {
            m_rankStarts[rank] = at;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t c = next[i * ranks + rank];
                next[i * ranks + rank] = at;
                at += c;
            }
        }
        order.resize(m_count);
        RunPieces(m_threads, [&](int i) {
            const Piece& piece = m_pieces[static_cast<size_t>(i)];
            uint32_t* place = next.data() + static_cast<size_t>(i) * ranks;
            const uint32_t to = m_readers.To(i);
            for (uint32_t r = m_readers.From(i); r < to; ++r)
                order[place[piece.ranks[m_ids[r]]]++] = r;
        });
    }

    // The records of one rank lie in natural order at [m_rankStarts[rank], m_rankStarts[rank + 1]) of the
    // order: each such run is sorted by the whole key, the runs shared out among the pieces' readers.
    void SortWithinRanks(RecordOrder::Numbers& order)
    {
        std::atomic<size_t> nextRank{0};
        RunPieces(m_threads, [&](int i) {
            RecordKey reader(m_readers.Reader(i), m_def, m_comparator);
            std::vector<KeyPart> keys;
            std::vector<SortEntry> entries;
            std::vector<uint32_t> records;
            for (size_t rank = nextRank++; rank + 1 < m_rankStarts.size(); rank = nextRank++) {
                const uint32_t begin = m_rankStarts[rank];
                const uint32_t end = m_rankStarts[rank + 1];
                if (end - begin < 2)
                    continue;
                const uint32_t n = end - begin;
                records.assign(order.begin() + begin, order.begin() + end);
                keys.resize(static_cast<size_t>(n) * m_parts);
                bool whole = false;
                bool real = false;
                for (uint32_t j = 0; j < n; ++j) {
                    reader.Prepare(records[j], &keys[static_cast<size_t>(j) * m_parts]);
                    const KeyPart::Class c = keys[static_cast<size_t>(j) * m_parts + m_numbered].kind;
                    whole = whole || c == KeyPart::Class::Whole;
                    real = real || c == KeyPart::Class::Real;
                }
                // The first parts are equal within the run, so the entries are those of the next part; an
                // entry's record field is its place in the run, which is natural order.
                entries.resize(n);
                for (uint32_t j = 0; j < n; ++j) {
                    entries[j] = EntryOf(j, keys[static_cast<size_t>(j) * m_parts + m_numbered],
                                         whole && !real, m_comparator);
                    entries[j].exact = entries[j].exact && m_numbered + 1 == m_parts;
                }
                std::sort(entries.begin(), entries.end(), EntryLess{m_comparator, keys.data(), m_parts});
                for (uint32_t j = 0; j < n; ++j)
                    order[begin + j] = records[entries[j].record];
            }
        });
    }

    PieceReaders& m_readers;
    const IndexDef& m_def;
    const KeyComparator& m_comparator;
    const uint32_t m_count;
    const size_t m_parts;
    const size_t m_numbered;
    const int m_threads;
    std::vector<Piece> m_pieces;
    std::vector<uint32_t> m_rankStarts;
    std::vector<uint16_t> m_ids; // each record's key, numbered within its piece
    std::atomic<bool> m_tooMany{false};
};

} // namespace

std::shared_ptr<const RecordOrder::Numbers> RecordOrder::Compute(TableSource& source, const IndexDef& def,
                                                                 const KeyComparator& comparator,
                                                                 uint32_t count)
{
    auto order = std::make_shared<Numbers>();
    const size_t parts = RecordKey::Parts(def);
    PieceReaders readers(source, count);
    // Keys of several fields whose whole keys are too many to number are often few in their first field.
    if (DistinctKeyOrder(readers, def, comparator, count, parts).Build(*order) ||
        (parts > 1 && DistinctKeyOrder(readers, def, comparator, count, 1).Build(*order)))
        return order;
    if (!(parts == 1 && OrderByNumbers(readers, def, comparator, count, *order))) {
        std::vector<KeyPart> keys(static_cast<size_t>(count) * parts);
        ReadKeys(readers, def, comparator, keys, parts);
        SortKeys(comparator, keys, parts, count, *order);
    }
    return order;
}

void RecordOrder::UseNatural()
{
    m_numbers.reset();
    m_sorted = false;
}

void RecordOrder::Use(std::shared_ptr<const Numbers> numbers)
{
    m_numbers = std::move(numbers);
    m_sorted = true;
}

int64_t RecordOrder::LowerBound(const KeyReader& read, const KeyComparator& comparator,
                                const std::vector<KeyPart>& key, int64_t begin, int64_t end, bool after) const
{
    int64_t lo = begin;
    int64_t hi = end;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        read(RecordAt(mid), m_probe);
        const int c = comparator.CompareKeys(m_probe.data(), key.data(), key.size());
        if (c < 0 || (after && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

RecordOrder::Window RecordOrder::Restrict(const KeyReader& read, const KeyComparator& comparator,
                                          const std::vector<KeyPart>& low, const std::vector<KeyPart>& high,
                                          int64_t from, int64_t to) const
{
    Window window;
    window.begin = LowerBound(read, comparator, low, from, to, false);
    window.end = std::max(window.begin, LowerBound(read, comparator, high, window.begin, to, true));
    return window;
}

int64_t RecordOrder::Find(const KeyReader& read, const KeyComparator& comparator, uint32_t record,
                          int64_t begin, int64_t end) const
{
    std::vector<KeyPart> key;
    read(record, key);
    int64_t lo = begin;
    int64_t hi = end;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const uint32_t at = RecordAt(mid);
        read(at, m_probe);
        int c = comparator.CompareKeys(m_probe.data(), key.data(), key.size());
        if (c == 0)
            c = at < record ? -1 : (at > record ? 1 : 0);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= end || RecordAt(lo) != record)
        return -1;
    return lo;
}

} // namespace tabwell::data
