/*
 * Keeps all lines in one string plus a vector of 32-bit end offsets, so line i runs from the
 * previous end (or 0) up to FEnds[i]. Put, Insert, Delete and DeleteFirst call the change notice
 * first, then Unrelease turns given-up lines into real empty ones, then rewrite the text and shift
 * the later ends. Add moves no line, so it skips Unrelease. ReleaseBefore only raises FReleased
 * and hands whole pages back, and At reads every line below FReleased as empty.
 */
#include "base/LineList.h"

#include "base/Convert.h"
#include "base/Exception.h"
#include "base/Platform.h"

#include <algorithm>
#include <limits>

namespace {
// Ends are stored as uint32_t offsets, so the text as a whole must fit in 32 bits.
constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();

void CheckRoom(std::size_t size)
{
    if (size > kMaxText) throw Exception("A line list holds at most 4 GiB of text");
}
}  // namespace

TLineList::TLineList(std::initializer_list<std::string_view> lines)
{
    for (const std::string_view line : lines) {
        FText.append(line);
        PushEnd();
    }
}

TLineList::TLineList(const std::vector<std::string>& lines)
{
    FEnds.reserve(lines.size());
    for (const std::string& line : lines) {
        FText.append(line);
        PushEnd();
    }
}

TLineList& TLineList::operator=(const TLineList& other)
{
    if (this != &other) Assign(other);
    return *this;
}

void TLineList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

void TLineList::PushEnd()
{
    // Checked after the append: the new end must fit in a uint32_t before it is stored.
    CheckRoom(FText.size());
    FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
}

std::string_view TLineList::Get(int index) const
{
    CheckIndex(index, Count());
    return At(static_cast<std::size_t>(index));
}

void TLineList::Splice(std::size_t begin, std::size_t oldLength, std::string_view line, std::size_t from)
{
    // Splice does the length check itself, so callers need not.
    CheckRoom(FText.size() - oldLength + line.size());
    FText.replace(begin, oldLength, line.data(), line.size());
    // The difference is taken modulo 2^32, and adding it gives a subtraction when the line
    // shrinks: old length 5, new length 2 gives 2^32-3, and an end of 10 becomes 7.
    const auto delta = static_cast<std::uint32_t>(line.size() - oldLength);  // wraps as it should
    for (std::size_t j = from; j < FEnds.size(); ++j) FEnds[j] += delta;
}

void TLineList::ReleaseBefore(int index)
{
    // A negative index counts as 0 and an index past the end counts as Count, so n is a count of
    // lines. Releasing is monotone: a smaller n than before does nothing.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(index, 0)), FEnds.size());
    if (n <= FReleased) return;
    FReleased = n;
    // In steps of a quarter megabyte: one call to the system per statement
    // would cost more than it saves.
    const std::size_t end = FEnds[n - 1];
    // Pages go back only once at least 256 KiB past the last discard has been given up, and
    // DiscardPages keeps only the whole pages in that span.
    if (end - FDiscarded >= (std::size_t{1} << 18)) {
        DiscardPages(FText.data(), end);
        FDiscarded = end;
    }
}

void TLineList::Unrelease()
{
    if (FReleased == 0) return;
    const std::uint32_t cut = FEnds[FReleased - 1];
    // The released prefix is cut out of the text, so its lines become zero-length lines at offset
    // 0 and every later end moves down by the cut.
    FText.erase(0, cut);
    for (std::size_t j = 0; j < FEnds.size(); ++j) FEnds[j] = j < FReleased ? 0 : FEnds[j] - cut;
    FReleased = 0;
    FDiscarded = 0;
}

bool TLineList::operator==(const TLineList& other) const
{
    // With nothing released, the raw buffers compare directly. Otherwise each line is compared
    // through At, so released lines count as empty on both sides.
    if (FReleased == 0 && other.FReleased == 0) return FEnds == other.FEnds && FText == other.FText;
    if (Count() != other.Count()) return false;
    for (std::size_t i = 0; i < FEnds.size(); ++i)
        if (At(i) != other.At(i)) return false;
    return true;
}

void TLineList::Put(int index, std::string_view line)
{
    CheckIndex(index, Count());
    Changing();
    Unrelease();
    const auto i = static_cast<std::size_t>(index);
    // The old line spans [Begin(i), FEnds[i]), and ends from i onward shift by the length
    // difference.
    Splice(Begin(i), FEnds[i] - Begin(i), line, i);
}

void TLineList::Add(std::string_view line)
{
    Changing();
    CheckRoom(FText.size() + line.size());
    const char* const before = FText.data();
    FText.append(line.data(), line.size());
    // DiscardPages covered the old buffer only, so the count of bytes handed back starts again at
    // 0.
    if (FText.data() != before) FDiscarded = 0;  // a new buffer: what was handed back is held again
    FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
}

void TLineList::Insert(int index, std::string_view line)
{
    CheckIndex(index, Count() + 1);
    Changing();
    Unrelease();
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = Begin(i);
    // A zero-length line is slotted in at `begin` first, then Splice grows it: with ends {3,7},
    // inserting "ab" at 1 gives {3,3,7} and then {3,5,9}.
    FEnds.insert(FEnds.begin() + index, static_cast<std::uint32_t>(begin));
    Splice(begin, 0, line, i);
}

void TLineList::Delete(int index)
{
    CheckIndex(index, Count());
    Changing();
    Unrelease();
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = Begin(i);
    const std::size_t length = FEnds[i] - begin;
    // The line's end is removed before Splice, so the shift of -length starts at the line that
    // followed it.
    FEnds.erase(FEnds.begin() + index);
    Splice(begin, length, std::string_view(), i);
}

void TLineList::DeleteFirst(int count)
{
    if (count <= 0) return;
    Changing();
    Unrelease();
    const auto n = std::min(static_cast<std::size_t>(count), FEnds.size());
    // n is 0 only when the list is empty. With ends {3,7,12} and count 2, 7 bytes are cut and the
    // ends become {5}.
    const std::uint32_t cut = n == 0 ? 0 : FEnds[n - 1];
    FText.erase(0, cut);
    FEnds.erase(FEnds.begin(), FEnds.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::uint32_t& end : FEnds) end -= cut;
}

void TLineList::Clear()
{
    Changing();
    FText.clear();
    FEnds.clear();
    FReleased = 0;
    FDiscarded = 0;
}

void TLineList::Assign(const TLineList& other)
{
    if (this == &other) return;
    Changing();
    FText = other.FText;
    FEnds = other.FEnds;
    FReleased = other.FReleased;
    // The copied buffer is a fresh allocation, so none of its pages have been handed back,
    // although the released count is kept.
    FDiscarded = 0;
}

void TLineList::Assign(const std::vector<std::string>& lines)
{
    Changing();
    // The new lines are built in a temporary and moved in, so a list too large for CheckRoom
    // throws before anything here is replaced.
    TLineList copy(lines);
    FText = std::move(copy.FText);
    FEnds = std::move(copy.FEnds);
    FReleased = 0;
    FDiscarded = 0;
}

std::vector<std::string> TLineList::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(FEnds.size());
    for (std::size_t i = 0; i < FEnds.size(); ++i) lines.emplace_back(At(i));
    return lines;
}

std::string TLineList::Text() const
{
    std::string text;
    // Two extra bytes per line make room for each CR LF.
    text.reserve(FText.size() + 2 * FEnds.size());
    for (std::size_t i = 0; i < FEnds.size(); ++i) {
        text += At(i);
        text += "\r\n";
    }
    return text;
}

void TLineList::SetText(std::string_view text)
{
    std::string lines;
    std::vector<std::uint32_t> ends;
    lines.reserve(text.size());
    // The split result is never longer than the input, so checking the input size is enough.
    CheckRoom(text.size());
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.append(text.substr(start, i - start));
            ends.push_back(static_cast<std::uint32_t>(lines.size()));
            // CR LF counts as one line end, while CR CR gives an empty line. "a\r\nb\n\nc" gives
            // the lines "a", "b", "" and "c".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // When the text ends with a line end, start equals the size and no empty last line is added.
    if (start < text.size()) {
        lines.append(text.substr(start));
        ends.push_back(static_cast<std::uint32_t>(lines.size()));
    }
    // The notice and the swap happen only after the whole split has worked.
    Changing();
    FText = std::move(lines);
    FEnds = std::move(ends);
    FReleased = 0;
    FDiscarded = 0;
}

int TLineList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string_view line = At(static_cast<std::size_t>(i));
        const size_t eq = line.find('=');
        // A line without "=" has the whole line as its name, so "abc" matches the name "abc" and
        // its Value is empty.
        const std::string_view lineName = line.substr(0, eq);
        if (SameTextAscii(lineName, name)) return i;
    }
    return -1;
}

std::string TLineList::Value(std::string_view name) const
{
    const int i = IndexOfName(name);
    // A missing name and an empty value give the same result.
    if (i < 0) return {};
    const std::string_view line = At(static_cast<std::size_t>(i));
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

void TLineList::SetValue(std::string_view name, const std::string& value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        // An empty value removes the line and never stores "name=".
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + value;
    if (i >= 0) Put(i, line);
    else Add(line);
}
