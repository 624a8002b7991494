#include "data/Table.h"

#include "data/DataSource.h"
#include "data/TableMasterLink.h"
#include "data/TableMessages.h"
#include "data/TableWriter.h"
#include "data/WriteMessages.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Collation.h"
#include "platform/Cores.h"
#include "platform/Strings.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <cstring>
#include <filesystem>
#include <numeric>

namespace tabwell::data {

namespace msg = platform::messages;
namespace tmsg = tablemessages;

namespace {

// Two table names stand for one file when they name the same existing file, or, for names without a file
// behind them, when they are the same path.
bool SameFile(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec)
        return true;
    auto na = std::filesystem::absolute(a, ec).lexically_normal();
    auto nb = std::filesystem::absolute(b, ec).lexically_normal();
    return na == nb;
}

} // namespace

Table::Table() = default;

Table::~Table()
{
    m_masterLink.reset();
    // Closing here runs no hooks: the derived parts of this object are gone already.
    CloseNow();
    m_state = DataSetState::Inactive;
    std::vector<DataSource *> sources = m_dataSources;
    m_dataSources.clear();
    for (DataSource *source : sources) {
        source->m_dataSet = nullptr;
        source->UpdateLinkStates();
    }
}

void Table::SetTableName(const std::string &name)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_tableName = name;
}

void Table::SetDatabaseName(const std::string &name)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_databaseName = name;
}

std::string Table::FilePath() const
{
    if (m_databaseName.empty() || std::filesystem::path(m_tableName).is_absolute())
        return m_tableName;
    return (std::filesystem::path(m_databaseName) / m_tableName).string();
}

void Table::SetSourceOpener(SourceOpener opener)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    m_opener = std::move(opener);
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

void Table::SetActive(bool active)
{
    if (active == Active())
        return;
    if (!active) {
        RunEvent(&TableEvents::beforeClose);
        SetState(DataSetState::Inactive);
        CloseNow();
        RunEvent(&TableEvents::afterClose);
        return;
    }
    const std::string path = FilePath();
    OpenWith([&] {
        m_fileWatch.Watch(path);
        return m_opener ? m_opener(path, m_options) : OpenTableSource(path, m_options);
    });
}

void Table::OpenSource(std::unique_ptr<TableSource> source)
{
    if (Active())
        throw EngineError(msg::kDataSetOpen);
    OpenWith([&] {
        m_fileWatch.Stop();
        return std::move(source);
    });
}

void Table::OpenWith(const std::function<std::unique_ptr<TableSource>()> &open)
{
    RunEvent(&TableEvents::beforeOpen);
    try {
        AttachSource(open());
    } catch (...) {
        CloseNow();
        throw;
    }
    SetState(DataSetState::Browse);
    RunEvent(&TableEvents::afterOpen);
}

void Table::AttachSource(std::unique_ptr<TableSource> source)
{
    if (!source)
        throw EngineError(msg::TableNotFound(FilePath()));
    std::vector<std::unique_ptr<Field>> fields;
    const auto &defs = source->Fields();
    fields.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
        fields.push_back(std::make_unique<Field>(*this, defs[i], static_cast<int>(i)));
    m_source = std::move(source);
    m_fields = std::move(fields);
    m_fieldOrder.clear();
    for (auto &f : m_fields)
        m_fieldOrder.push_back(f.get());
    m_fileWatch.Looked();
    BuildOrder();
    ClearKeyBuffers();
    BuildView();
    PositionOn(0);
    m_bof = true;
}

void Table::CloseNow()
{
    m_buffer = nullptr;
    m_modified = false;
    m_editBuffer = RecordBuffer{};
    m_refusal.clear();
    m_refusalKnown = false;
    m_fields.clear();
    m_fieldOrder.clear();
    m_order = std::make_shared<std::vector<uint32_t>>();
    m_useOrder = false;
    m_activeIndex = nullptr;
    m_source.reset();
    m_record = nullptr;
    m_position = -1;
    m_total = 0;
    m_viewBegin = 0;
    m_count = 0;
    m_countKnown = true;
    m_eof = m_bof = true;
    m_rangeActive = false;
    m_masterRestricted = false;
    for (auto &b : m_keyBuffers)
        b = RecordBuffer{};
    m_keySave = m_rangeStart = m_rangeEnd = RecordBuffer{};
    m_fileWatch.Stop();
    m_state = DataSetState::Inactive;
}

// Opens the table file anew for a re-read. Field objects are held by callers, so a file whose fields changed
// cannot be swapped in under them and is refused.
std::unique_ptr<TableSource> Table::OpenSameStructure(const std::string &path)
{
    std::unique_ptr<TableSource> fresh =
        m_opener ? m_opener(path, m_options) : OpenTableSource(path, m_options);
    if (!fresh)
        throw EngineError(msg::TableNotFound(path));
    const auto &defs = fresh->Fields();
    bool same = defs.size() == m_fields.size();
    for (size_t i = 0; same && i < defs.size(); ++i)
        same = defs[i].name == m_fields[i]->m_def.name && defs[i].kind == m_fields[i]->m_def.kind;
    if (!same)
        throw EngineError(tmsg::StructureChanged(path));
    return fresh;
}

void Table::CheckActive() const
{
    if (!Active())
        throw EngineError(msg::kDataSetClosed);
}

void Table::SetState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state != DataSetState::SetKey && state != DataSetState::Edit && state != DataSetState::Insert)
        m_modified = false;
    NotifyDataEvent(DataEvent::UpdateState, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Indexes and the order

const std::vector<IndexDef> &Table::IndexDefs() const
{
    static const std::vector<IndexDef> kNone;
    return m_source ? m_source->Indexes() : kNone;
}

const IndexDef *Table::FindIndexDef(const std::string &name) const
{
    for (const auto &def : IndexDefs()) {
        if (platform::EqualsIgnoreAsciiCase(def.name, name))
            return &def;
    }
    return nullptr;
}

void Table::GetIndexNames(std::vector<std::string> &names) const
{
    // An index whose file is damaged is not offered, so that no chooser picks it for the user; it is still
    // among the definitions, and choosing it by name fails with the reason.
    for (const auto &def : IndexDefs()) {
        if (!def.name.empty() && def.unusable.empty())
            names.push_back(def.name);
    }
}

const std::string &Table::IndexFieldNames() const
{
    static const std::string kEmpty;
    return kEmpty;
}

void Table::SetIndexName(const std::string &name)
{
    if (!Active()) {
        m_indexName = name;
        return;
    }
    CheckBrowseMode();
    std::string previous = m_indexName;
    m_indexName = name;
    try {
        BuildOrder();
    } catch (...) {
        m_indexName = previous;
        BuildOrder();
        throw;
    }
    ClearKeyBuffers();
    m_rangeActive = false;
    BuildView();
    First();
}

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

void TextPrefix(const std::string &text, uint64_t &hi, uint64_t &lo)
{
    hi = 0;
    lo = 0;
    for (size_t i = 0; i < 16; ++i) {
        uint64_t &word = i < 8 ? hi : lo;
        word = word << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
}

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
    return static_cast<uint32_t>(static_cast<uint64_t>(count) * static_cast<uint64_t>(i) / static_cast<uint64_t>(n));
}

// Readers of their own for pieces 1 .. threads - 1 (piece 0 reads through the table's own). A reader that
// makes no copies leaves none, and threads becomes 1, so every record is read on the calling thread.
std::vector<std::unique_ptr<TableSource>> PieceReaders(const TableSource &source, int &threads)
{
    std::vector<std::unique_ptr<TableSource>> copies;
    for (int i = 1; i < threads; ++i) {
        std::unique_ptr<TableSource> copy = source.Clone();
        if (!copy) {
            threads = 1;
            return {};
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Runs work(0) .. work(n - 1), work(0) on the calling thread and the rest on threads of their own; an
// error of the lowest-numbered piece that failed is passed on once all have ended.
void RunPieces(int n, const std::function<void(int)> &work)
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
        } catch (const std::system_error &) {
            guarded(i); // no thread to be had: this one does the piece
        }
    }
    guarded(0);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// Sorts by a strict total order on several threads: pieces sorted apart, then merged pairwise. A total
// order has one sorted result, so it is the one a single sort gives.
template <typename T, typename Less> void ParallelSort(std::vector<T> &items, Less less, int threads)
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
            std::merge(items.begin() + static_cast<std::ptrdiff_t>(a), items.begin() + static_cast<std::ptrdiff_t>(m),
                       items.begin() + static_cast<std::ptrdiff_t>(m), items.begin() + static_cast<std::ptrdiff_t>(b),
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

} // namespace

void Table::SortKeys(const KeyComparator &comparator, const std::vector<KeyPart> &keys, size_t parts,
                     uint32_t count)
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
            const KeyPart &k = keys[static_cast<size_t>(r) * parts];
            SortEntry &e = entries[r];
            e.record = r;
            e.prefix = 0;
            e.prefix2 = 0;
            e.exact = parts == 1;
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
                if (whole && !real) {
                    e.prefix = static_cast<uint64_t>(k.integer) ^ (uint64_t{1} << 63);
                } else {
                    // Doubles compare as their ordered bits do (0 and -0 made one); a whole number
                    // compares as its double, which is exact only up to 2^53.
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
        }
    };
    RunPieces(threads, [&](int i) {
        prepareEntries(PieceStart(count, i, threads), PieceStart(count, i + 1, threads));
    });
    const bool descending = comparator.Descending();
    // A total order (the record number breaks ties), so the result is the stable sort's.
    const auto less = [&](const SortEntry &a, const SortEntry &b) {
        int c = 0;
        if (a.rank != b.rank)
            c = a.rank < b.rank ? -1 : 1;
        else if (a.prefix != b.prefix)
            c = a.prefix < b.prefix ? -1 : 1;
        else if (a.prefix2 != b.prefix2)
            c = a.prefix2 < b.prefix2 ? -1 : 1;
        if (c != 0)
            return descending ? c > 0 : c < 0;
        if (!(a.exact && b.exact)) {
            c = comparator.CompareKeys(&keys[static_cast<size_t>(a.record) * parts],
                                       &keys[static_cast<size_t>(b.record) * parts], parts);
            if (c != 0)
                return c < 0;
        }
        return a.record < b.record;
    };
    ParallelSort(entries, less, threads);
    m_order->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        (*m_order)[i] = entries[i].record;
}

void Table::ReadKeys(const IndexDef &def, const KeyComparator &comparator, std::vector<KeyPart> &keys,
                     size_t parts, uint32_t count)
{
    // Each piece of the records is read through a reader of its own; the calling thread takes the first
    // through the table's own. A reader that makes no copies reads every record on the calling thread.
    int threads = OrderThreads(count);
    std::vector<std::unique_ptr<TableSource>> copies = PieceReaders(*m_source, threads);
    RunPieces(threads, [&](int i) {
        TableSource &source = i == 0 ? *m_source : *copies[static_cast<size_t>(i) - 1];
        const uint32_t from = PieceStart(count, i, threads);
        const uint32_t to = PieceStart(count, i + 1, threads);
        Value value;
        std::vector<Value> computedFrom(def.fields.size());
        for (uint32_t r = from; r < to; ++r) {
            const uint8_t *rec = source.Record(r);
            if (def.computedKey) {
                for (size_t p = 0; p < def.fields.size(); ++p)
                    source.Read(rec, def.fields[p], computedFrom[p]);
                def.computedKey->Compute(computedFrom.data(), value);
                comparator.Prepare(value, keys[r]);
                continue;
            }
            for (size_t p = 0; p < parts; ++p) {
                source.Read(rec, def.fields[p], value);
                comparator.Prepare(value, keys[static_cast<size_t>(r) * parts + p]);
            }
        }
    });
}

bool Table::OrderByNumbers(const IndexDef &def, const KeyComparator &comparator, uint32_t count)
{
    // A key of one number field: each record's place is its key's bits and its record number, so the keys
    // themselves need not be kept. A field of texts, or one that mixes whole and fractional numbers (where
    // whole values compare as doubles), takes the general way.
    const FieldKind kind = def.computedKey ? def.computedKey->ResultKind()
                                           : m_source->Fields()[static_cast<size_t>(def.fields[0])].kind;
    if (kind == FieldKind::String || IsBlobKind(kind) || kind == FieldKind::Bytes || kind == FieldKind::VarBytes ||
        kind == FieldKind::Unknown)
        return false;
    int threads = OrderThreads(count);
    std::vector<std::unique_ptr<TableSource>> copies = PieceReaders(*m_source, threads);
    std::vector<SortEntry> entries(count);
    std::vector<uint8_t> seen(static_cast<size_t>(threads), 0); // 1 whole, 2 real, 4 anything else
    RunPieces(threads, [&](int i) {
        TableSource &source = i == 0 ? *m_source : *copies[static_cast<size_t>(i) - 1];
        const uint32_t from = PieceStart(count, i, threads);
        const uint32_t to = PieceStart(count, i + 1, threads);
        Value value;
        KeyPart key;
        std::vector<Value> computedFrom(def.fields.size());
        uint8_t &kinds = seen[static_cast<size_t>(i)];
        for (uint32_t r = from; r < to && !(kinds & 4); ++r) {
            const uint8_t *rec = source.Record(r);
            if (def.computedKey) {
                for (size_t p = 0; p < def.fields.size(); ++p)
                    source.Read(rec, def.fields[p], computedFrom[p]);
                def.computedKey->Compute(computedFrom.data(), value);
            } else {
                source.Read(rec, def.fields[0], value);
            }
            comparator.Prepare(value, key);
            SortEntry &e = entries[r];
            e.record = r;
            e.prefix2 = 0;
            e.exact = true;
            e.prefix = 0;
            switch (key.kind) {
            case KeyPart::Class::Blank:
                e.rank = 1;
                break;
            case KeyPart::Class::Whole:
                e.rank = 2;
                e.prefix = static_cast<uint64_t>(key.integer) ^ (uint64_t{1} << 63);
                kinds |= 1;
                break;
            case KeyPart::Class::Real:
                e.rank = 2;
                e.prefix = OrderedBits(key.real);
                kinds |= 2;
                break;
            default:
                kinds |= 4;
                break;
            }
        }
    });
    uint8_t all = 0;
    for (uint8_t kinds : seen)
        all |= kinds;
    if ((all & 4) || all == 3)
        return false;
    const bool descending = comparator.Descending();
    // Every key is its entry: equal entries are equal keys, and the record number breaks the tie.
    ParallelSort(
        entries,
        [descending](const SortEntry &a, const SortEntry &b) {
            if (a.rank != b.rank)
                return descending ? a.rank > b.rank : a.rank < b.rank;
            if (a.prefix != b.prefix)
                return descending ? a.prefix > b.prefix : a.prefix < b.prefix;
            return a.record < b.record;
        },
        threads);
    m_order->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        (*m_order)[i] = entries[i].record;
    return true;
}

void Table::BuildOrder()
{
    m_order = std::make_shared<std::vector<uint32_t>>();
    m_useOrder = false;
    m_activeIndex = nullptr;
    // Callers may hold the key field of a computed index across a re-read; it lives on while one is chosen.
    std::unique_ptr<Field> keyField = std::move(m_keyField);
    // The natural order of a reader that must look at every record to count them (dBASE deletion flags) is
    // walked without the count until something needs it, so opening stays at the header.
    m_countKnown = !(m_indexName.empty() && m_source->RecordCountPending());
    m_total = m_countKnown ? m_source->RecordCount() : 0;
    const auto &indexes = m_source->Indexes();
    if (m_indexName.empty()) {
        // The primary order: the natural order, which for a keyed Paradox table is already key order.
        for (const auto &def : indexes) {
            if (def.primary) {
                m_activeIndex = &def;
                m_comparator = KeyComparator(m_source->Info(), def);
                break;
            }
        }
        return;
    }
    const IndexDef *def = FindIndexDef(m_indexName);
    if (!def) {
        // A tag of a damaged index file may be the one asked for; its file and the reason are named then.
        std::string message = msg::IndexNotFound(m_indexName);
        for (const auto &other : indexes) {
            if (!other.unusable.empty())
                message += "; " + tmsg::IndexUnusable(other.name, other.unusable);
        }
        throw EngineError(message);
    }
    if (!def->unusable.empty())
        throw EngineError(tmsg::IndexUnusable(def->name, def->unusable));
    if (!def->computable) {
        if (!def->refusal.empty())
            throw EngineError(def->refusal);
        throw EngineError(tmsg::KeyExpressionUnsupported(def->name, def->expression));
    }
    const KeyComparator comparator(m_source->Info(), *def);
    // A tag whose condition holds for no record has no records in its order.
    const uint32_t count = def->emptyOrder ? 0 : m_total;
    const size_t parts = def->computedKey ? 1 : def->fields.size();
    if (DonorOrderFits(*def, count)) {
        m_order = m_orderDonor->m_order; // orders are never changed once built, so the two may share it
    } else if (!(parts == 1 && OrderByNumbers(*def, comparator, count))) {
        std::vector<KeyPart> keys(static_cast<size_t>(count) * parts);
        ReadKeys(*def, comparator, keys, parts, count);
        SortKeys(comparator, keys, parts, count);
    }
    m_total = count;
    m_activeIndex = def;
    m_comparator = comparator;
    m_useOrder = true;
    if (def->computedKey) {
        // The computed key is the index's one key field: key buffers take its value at the column after the
        // reader's last one.
        FieldDef keyDef;
        keyDef.name = def->expression;
        keyDef.kind = def->computedKey->ResultKind();
        keyDef.size = keyDef.kind == FieldKind::String ? def->computedKey->ResultSize() : 0;
        if (keyField) {
            keyField->m_def = keyDef;
            keyField->m_column = static_cast<int>(m_fields.size());
        } else {
            keyField = std::make_unique<Field>(*this, keyDef, static_cast<int>(m_fields.size()));
        }
        keyField->m_computedKey = true;
        m_keyField = std::move(keyField);
    }
}

bool Table::DonorOrderFits(const IndexDef &def, uint32_t count) const
{
    const Table *donor = m_orderDonor;
    if (!donor || donor == this || !donor->Active() || !donor->m_useOrder || !donor->m_activeIndex)
        return false;
    // The same file, as it was when the donor read it, sorted by the same index in the same code page.
    return m_fileWatch.SameAs(donor->m_fileWatch) &&
           donor->m_options.codePageOverride == m_options.codePageOverride &&
           donor->m_activeIndex->name == def.name && donor->m_order->size() == count &&
           SameFile(donor->FilePath(), FilePath());
}

void Table::ComputeKey(const IndexDef &def, const uint8_t *rec, Value &out)
{
    m_keyValues.resize(def.fields.size());
    for (size_t p = 0; p < def.fields.size(); ++p)
        m_source->Read(rec, def.fields[p], m_keyValues[p]);
    def.computedKey->Compute(m_keyValues.data(), out);
}

const Value &Table::KeyFieldValue()
{
    // In key entry the key buffer holds it; otherwise it is the current record's key.
    if (m_buffer && m_buffer != &m_editBuffer && m_keyField)
        return m_buffer->values[static_cast<size_t>(m_keyField->Column())];
    if (!m_record || !m_activeIndex || !m_activeIndex->computedKey) {
        m_keyFieldValue.SetNull();
        return m_keyFieldValue;
    }
    ComputeKey(*m_activeIndex, m_record, m_keyFieldValue);
    return m_keyFieldValue;
}

int Table::IndexFieldCount() const
{
    if (m_keyField)
        return 1;
    return m_activeIndex ? static_cast<int>(m_activeIndex->fields.size()) : 0;
}

Field &Table::IndexField(int keyPosition)
{
    CheckActive();
    if (!m_activeIndex || keyPosition < 0 || keyPosition >= IndexFieldCount())
        throw EngineError(tmsg::kFieldIndexOutOfRange);
    if (m_keyField)
        return *m_keyField;
    return *m_fields[static_cast<size_t>(m_activeIndex->fields[static_cast<size_t>(keyPosition)])];
}

bool Table::IsIndexField(const Field &field) const
{
    if (!m_activeIndex)
        return false;
    if (&field == m_keyField.get())
        return true;
    return std::find(m_activeIndex->fields.begin(), m_activeIndex->fields.end(), field.Column()) !=
           m_activeIndex->fields.end();
}

Field &Table::Fields(int position)
{
    CheckActive();
    if (position < 0 || position >= FieldCount())
        throw EngineError(tmsg::kFieldIndexOutOfRange);
    return *m_fieldOrder[static_cast<size_t>(position)];
}

Field *Table::FindField(const std::string &name)
{
    for (Field *f : m_fieldOrder) {
        if (platform::EqualsIgnoreAsciiCase(f->FieldName(), name))
            return f;
    }
    // The key field of a computed index is found by its name (the expression) too, as key buffers are
    // refilled by the names of the index fields.
    if (m_keyField && platform::EqualsIgnoreAsciiCase(m_keyField->FieldName(), name))
        return m_keyField.get();
    return nullptr;
}

Field &Table::FieldByName(const std::string &name)
{
    Field *f = FindField(name);
    if (!f)
        throw EngineError(msg::FieldNotFound(name));
    return *f;
}

// ---------------------------------------------------------------------------------------------------------
// Key searches over the order

uint32_t Table::RecordAt(int64_t absolute) const
{
    return m_useOrder ? (*m_order)[static_cast<size_t>(absolute)] : static_cast<uint32_t>(absolute);
}

void Table::ReadKeyOfRecord(uint32_t record, std::vector<KeyPart> &out)
{
    if (m_activeIndex->computedKey) {
        out.resize(1);
        ComputeKey(*m_activeIndex, m_source->Record(record), m_probeValue);
        m_comparator.Prepare(m_probeValue, out[0]);
        return;
    }
    const auto &fields = m_activeIndex->fields;
    out.resize(fields.size());
    const uint8_t *rec = m_source->Record(record);
    for (size_t p = 0; p < fields.size(); ++p) {
        m_source->Read(rec, fields[p], m_probeValue);
        m_comparator.Prepare(m_probeValue, out[p]);
    }
}

void Table::EnsureCount() const
{
    if (m_countKnown)
        return;
    m_total = m_source->RecordCount();
    m_viewBegin = 0;
    m_count = m_total;
    m_countKnown = true;
}

bool Table::HasPosition(int64_t position) const
{
    if (position < 0)
        return false;
    if (m_countKnown)
        return position < m_count;
    return position <= UINT32_MAX && m_source->HasRecord(static_cast<uint32_t>(position));
}

int64_t Table::FindRecord(uint32_t record)
{
    EnsureCount();
    if (record >= m_total)
        return -1;
    int64_t absolute = record;
    if (m_useOrder) {
        // Equal keys are in natural order, so the key and then the record number find the one position.
        std::vector<KeyPart> key;
        ReadKeyOfRecord(record, key);
        int64_t lo = m_viewBegin;
        int64_t hi = m_viewBegin + m_count;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            const uint32_t at = RecordAt(mid);
            ReadKeyOfRecord(at, m_probe);
            int c = m_comparator.CompareKeys(m_probe.data(), key.data(), key.size());
            if (c == 0)
                c = at < record ? -1 : (at > record ? 1 : 0);
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        RestoreCurrentRecord();
        if (lo >= m_viewBegin + m_count || RecordAt(lo) != record)
            return -1;
        absolute = lo;
    }
    if (absolute < m_viewBegin || absolute >= m_viewBegin + m_count)
        return -1;
    return absolute - m_viewBegin;
}

void Table::RestoreCurrentRecord()
{
    if (m_record && HasPosition(m_position))
        m_record = m_source->Record(RecordAt(m_viewBegin + m_position));
}

void Table::BuildView()
{
    try {
        BuildViewUnguarded();
    } catch (...) {
        // A failed search may have moved the reader's record; the cursor keeps its own.
        RestoreCurrentRecord();
        throw;
    }
}

void Table::BuildViewUnguarded()
{
    const bool masterActive = m_masterLink && m_masterLink->Active() && !SplitNames(m_masterFields).empty();
    if (masterActive || (m_rangeActive && m_activeIndex))
        EnsureCount();
    if (!m_countKnown) {
        m_masterRestricted = false;
        m_viewBegin = 0;
        m_count = 0;
        if (!HasPosition(m_position))
            m_position = -1;
        m_record = nullptr;
        return;
    }
    int64_t begin = 0;
    int64_t end = m_total;
    bool restricted = false;
    if (m_masterLink && m_masterLink->Active() && !SplitNames(m_masterFields).empty()) {
        const std::vector<std::string> names = SplitNames(m_masterFields);
        if (!m_activeIndex)
            throw EngineError(msg::kNoIndex);
        if (names.size() > m_activeIndex->fields.size())
            throw EngineError(tmsg::kMasterFieldsTooMany);
        Table &master = *m_masterLink->DataSet();
        RecordBuffer key;
        InitKeyBuffer(key);
        for (size_t p = 0; p < names.size() && !m_keyField; ++p) {
            Field &detailField = *m_fields[static_cast<size_t>(m_activeIndex->fields[p])];
            const auto column = static_cast<size_t>(detailField.Column());
            key.values[column] = detailField.ConvertValue(master.FieldByName(names[p]).AsValue());
            key.assigned[column] = kAssigned;
        }
        if (m_keyField) {
            // A computed key is one value: the master's field matches it in the key's own form.
            if (names.size() > 1)
                throw EngineError(tmsg::kMasterFieldsTooMany);
            const auto column = static_cast<size_t>(m_keyField->Column());
            key.values[column] = m_keyField->ConvertValue(master.FieldByName(names[0]).AsValue());
            key.assigned[column] = 1;
        }
        std::vector<KeyPart> low;
        std::vector<KeyPart> high;
        PrepareBufferKey(key, KeyPart::Class::Lowest, low);
        PrepareBufferKey(key, KeyPart::Class::Highest, high);
        // Only the master's fields take part; the detail's further key fields range over everything.
        for (size_t p = names.size(); p < low.size(); ++p) {
            low[p].kind = KeyPart::Class::Lowest;
            high[p].kind = KeyPart::Class::Highest;
        }
        begin = LowerBound(low, 0, m_total, false);
        end = std::max(begin, LowerBound(high, begin, m_total, true));
        restricted = true;
    }
    if (m_rangeActive && m_activeIndex) {
        std::vector<KeyPart> low;
        std::vector<KeyPart> high;
        PrepareBufferKey(m_rangeStart, KeyPart::Class::Lowest, low);
        PrepareBufferKey(m_rangeEnd, KeyPart::Class::Highest, high);
        const int64_t from = LowerBound(low, begin, end, false);
        const int64_t to = LowerBound(high, begin, end, true);
        begin = from;
        end = std::max(from, to);
    }
    m_masterRestricted = restricted;
    m_viewBegin = begin;
    m_count = end - begin;
    if (m_position >= m_count)
        m_position = -1;
    m_record = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

// Every move starts on an open table whose files are whole, out of key entry and editing, with the
// before-scroll hook, and ends with telling the data sources and the after-scroll hook.
void Table::StartMove()
{
    CheckActive();
    CheckFaults();
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeScroll);
}

void Table::EndMove(DataEvent event, int64_t info)
{
    NotifyDataEvent(event, info);
    RunEvent(&TableEvents::afterScroll);
}

void Table::MoveTo(int64_t position)
{
    if (!HasPosition(position)) {
        m_record = nullptr;
        return;
    }
    m_position = position;
    // An index order jumps about the reader's record map: its entry for a record a few positions on is
    // fetched while this one is read.
    constexpr int64_t kLookAhead = 16;
    if (m_useOrder && position + kLookAhead < m_count)
        m_source->PrefetchLookup(RecordAt(m_viewBegin + position + kLookAhead));
    m_record = m_source->Record(RecordAt(m_viewBegin + position));
}

void Table::PositionOn(int64_t position)
{
    if (position != 0)
        EnsureCount();
    if (!HasPosition(0)) {
        m_eof = m_bof = true;
        m_position = -1;
        m_record = nullptr;
        return;
    }
    m_eof = m_bof = false;
    MoveTo(m_countKnown ? std::clamp<int64_t>(position, 0, m_count - 1) : 0);
}

void Table::First()
{
    StartMove();
    PositionOn(0);
    m_bof = true;
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::Last()
{
    StartMove();
    EnsureCount();
    PositionOn(m_count - 1);
    m_eof = true;
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::Next()
{
    StartMove();
    if (m_eof)
        return;
    int64_t distance = 0;
    if (m_record && HasPosition(m_position + 1)) {
        m_bof = false;
        MoveTo(m_position + 1);
        distance = 1;
    } else {
        m_eof = true;
    }
    EndMove(DataEvent::DataSetScroll, distance);
}

void Table::Prior()
{
    StartMove();
    if (m_bof)
        return;
    int64_t distance = 0;
    if (m_record && m_position > 0) {
        m_eof = false;
        MoveTo(m_position - 1);
        distance = -1;
    } else {
        m_bof = true;
    }
    EndMove(DataEvent::DataSetScroll, distance);
}

void Table::MoveBy(int64_t distance)
{
    StartMove();
    int64_t moved = 0;
    if (distance > 0 && !m_eof) {
        if (!m_record) {
            m_eof = true;
        } else if (HasPosition(m_position + distance)) {
            m_bof = false;
            MoveTo(m_position + distance);
            moved = distance;
        } else {
            EnsureCount();
            moved = m_count - 1 - m_position;
            m_bof = false;
            MoveTo(m_count - 1);
            m_eof = true;
        }
    } else if (distance < 0 && !m_bof) {
        if (!m_record) {
            m_bof = true;
        } else if (m_position + distance >= 0) {
            m_eof = false;
            MoveTo(m_position + distance);
            moved = distance;
        } else {
            moved = -m_position;
            m_eof = false;
            MoveTo(0);
            m_bof = true;
        }
    }
    EndMove(DataEvent::DataSetScroll, moved);
}

bool Table::ReadDisplayTexts(int64_t position, const std::vector<Field *> &fields,
                             std::vector<std::string> &texts)
{
    texts.clear();
    if (!m_source || !HasPosition(position))
        return false;
    CheckFaults();
    texts.reserve(fields.size());
    if (m_record && position == m_position) {
        for (const Field *f : fields)
            texts.push_back(f->DisplayText());
        return true;
    }
    // The fields read the record the cursor points at: point it at the row for the moment, with no buffer
    // in the way, and put the cursor's own record back (the reader's record bytes last only until the next
    // record is fetched).
    const uint8_t *current = m_record;
    RecordBuffer *buffer = m_buffer;
    m_buffer = nullptr;
    m_record = m_source->Record(RecordAt(m_viewBegin + position));
    auto restore = [&] {
        m_buffer = buffer;
        m_record = current;
        RestoreCurrentRecord();
    };
    try {
        for (const Field *f : fields)
            texts.push_back(f->DisplayText());
    } catch (...) {
        restore();
        texts.clear();
        throw;
    }
    restore();
    return true;
}

void Table::FieldLayoutChanged()
{
    if (Active())
        NotifyDataEvent(DataEvent::LayoutChange, 0);
}

int32_t Table::RecordCount() const
{
    CheckActive();
    EnsureCount();
    CheckFaults();
    return m_count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_count);
}

int64_t Table::RecNo() const { return m_record ? m_position : -1; }

Table::VisibleRecords Table::Visible() const
{
    VisibleRecords visible;
    if (!Active())
        return visible;
    EnsureCount();
    if (m_useOrder)
        visible.order = m_order;
    visible.first = static_cast<uint32_t>(m_viewBegin);
    visible.count = static_cast<uint32_t>(std::min<int64_t>(m_count, UINT32_MAX));
    return visible;
}

int64_t Table::RecordNumber() const
{
    return m_record ? static_cast<int64_t>(RecordAt(m_viewBegin + m_position)) : -1;
}

TableSource &Table::Source()
{
    CheckActive();
    return *m_source;
}

const TableInfo &Table::Info() const
{
    CheckActive();
    return m_source->Info();
}

void Table::CheckFiles() const
{
    // The count is taken first and kept only once the files were found whole, so a table with a cut file
    // raises at every later look, not only at the first.
    const uint64_t faults = platform::MappingGuard::FaultCount();
    if (m_source)
        m_source->CheckFiles();
    m_faultsSeen = faults;
}

// ---------------------------------------------------------------------------------------------------------
// Field values written

void Table::WriteFieldValue(Field &field, const Value &value, uint8_t slot)
{
    if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && m_buffer == &m_editBuffer) {
        const auto column = static_cast<size_t>(field.Column());
        m_editBuffer.values[column] = value;
        if (slot == kDefaulted) {
            // A starting value is stored with the record if the user changes it otherwise, but is no change
            // itself: a record nobody touched is neither written nor asked about.
            if (m_editBuffer.assigned[column] == kUnassigned)
                m_editBuffer.assigned[column] = kDefaulted;
        } else {
            m_editBuffer.assigned[column] = kAssigned;
            m_modified = true;
        }
        NotifyDataEvent(DataEvent::FieldChange, reinterpret_cast<int64_t>(&field));
        return;
    }
    if (m_state != DataSetState::SetKey || !m_buffer)
        throw EngineError(msg::kNotInKeyEntry);
    if (!IsIndexField(field))
        throw EngineError(tmsg::NotIndexed(field.FieldName()));
    const auto column = static_cast<size_t>(field.Column());
    m_buffer->values[column] = value;
    m_buffer->assigned[column] = slot == kLowestBound || slot == kHighestBound ? slot : kAssigned;
    m_buffer->modified = true;
    m_modified = true;
    NotifyDataEvent(DataEvent::FieldChange, reinterpret_cast<int64_t>(&field));
}

// ---------------------------------------------------------------------------------------------------------
// Bookmarks and the record of another table

Bookmark Table::GetBookmark() const { return Bookmark{RecordNumber()}; }

bool Table::BookmarkValid(const Bookmark &bookmark) const
{
    if (!Active() || !bookmark.IsValid())
        return false;
    return const_cast<Table *>(this)->FindRecord(static_cast<uint32_t>(bookmark.record)) >= 0;
}

void Table::GotoBookmark(const Bookmark &bookmark)
{
    CheckActive();
    if (!bookmark.IsValid())
        return;
    CheckBrowseMode();
    RunEvent(&TableEvents::beforeScroll);
    const int64_t position =
        bookmark.record > UINT32_MAX ? -1 : FindRecord(static_cast<uint32_t>(bookmark.record));
    if (position < 0)
        throw EngineError(tmsg::kRecordNotFound);
    PositionOn(position);
    EndMove(DataEvent::DataSetChange, 0);
}

void Table::GotoCurrent(Table &other)
{
    CheckActive();
    other.CheckActive();
    if (!SameFile(FilePath(), other.FilePath()))
        throw EngineError(msg::kIncompatibleTables);
    other.CheckBrowseMode();
    CheckBrowseMode();
    const int64_t record = other.RecordNumber();
    if (record < 0)
        return;
    RunEvent(&TableEvents::beforeScroll);
    const int64_t position = FindRecord(static_cast<uint32_t>(record));
    if (position < 0)
        throw EngineError(tmsg::kRecordNotFound);
    PositionOn(position);
    EndMove(DataEvent::DataSetChange, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Data sources and notifications

void Table::NotifyDataEvent(DataEvent event, int64_t info)
{
    if (m_disableCount == 0) {
        // By index, without a copy: this runs for every move. A data source that leaves meanwhile only
        // shifts the ones after it.
        for (size_t i = 0; i < m_dataSources.size(); ++i)
            m_dataSources[i]->NotifyDataEvent(event, info);
    } else if ((event == DataEvent::UpdateState && m_state == DataSetState::Inactive) ||
               event == DataEvent::LayoutChange) {
        m_enableEvent = DataEvent::LayoutChange;
    } else if (m_enableEvent != DataEvent::LayoutChange) {
        m_enableEvent = DataEvent::DataSetChange;
    }
    if (m_events.onDataEvent)
        m_events.onDataEvent(*this, event, info);
}

void Table::RunEvent(TableEventSlot event)
{
    if (const TableEvent &hook = m_events.*event)
        hook(*this);
}

void Table::DisableControls()
{
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = DataEvent::DataSetChange;
    }
    ++m_disableCount;
}

void Table::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        NotifyDataEvent(DataEvent::UpdateState, 0);
    if (m_disableState != DataSetState::Inactive && m_state != DataSetState::Inactive)
        NotifyDataEvent(m_enableEvent, 0);
}

} // namespace tabwell::data
