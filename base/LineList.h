#pragma once
// TLineList: an ordered list of text lines with indexed access. Whoever owns a
// list may ask to be told before each change (the script runner drops its
// statement map when its script changes).
//
// The lines are held back to back in one buffer, with the offset where each
// ends: a script of many short lines costs its own size and four bytes a
// line, not an allocation and a string header per line. A line read from the
// list is a view into that buffer, valid until the list next changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class TLineList {
public:
    using TChangeNotice = std::function<void()>;

    TLineList() = default;
    TLineList(std::initializer_list<std::string_view> lines);
    explicit TLineList(const std::vector<std::string>& lines);
    // Copies carry the lines only, never the change notice of the source.
    TLineList(const TLineList& other) : FText(other.FText), FEnds(other.FEnds), FReleased(other.FReleased) {}
    TLineList& operator=(const TLineList& other);

    int Count() const { return static_cast<int>(FEnds.size()); }
    bool Empty() const { return FEnds.empty(); }
    // Index outside 0..Count-1 raises Exception("List index out of bounds (%d)").
    std::string_view operator[](int index) const { return Get(index); }
    std::string_view Get(int index) const;
    // Line `index`, which the caller knows to lie in 0..Count-1.
    std::string_view At(std::size_t index) const
    {
        if (index < FReleased) return {};
        const std::size_t begin = index == 0 ? 0 : FEnds[index - 1];
        return std::string_view(FText.data() + begin, FEnds[index] - begin);
    }
    void Put(int index, std::string_view line);
    void Add(std::string_view line);
    void Insert(int index, std::string_view line);
    void Delete(int index);
    // Deletes the first `count` lines (all of them when there are fewer).
    void DeleteFirst(int count);
    void Clear();
    void Assign(const TLineList& other);
    void Assign(const std::vector<std::string>& lines);
    void Reserve(int capacity) { FEnds.reserve(static_cast<std::size_t>(capacity)); }
    // Room for `bytes` characters of lines in all.
    void ReserveText(std::size_t bytes) { FText.reserve(bytes); }
    // Characters in all lines together.
    std::size_t TextSize() const { return FText.size(); }

    // For an owner that passes over its lines once (a script that is run
    // once): lines 0..index-1 are given up and read as empty from then on;
    // their memory goes back to the system a whole page at a time. Every
    // line is still counted and keeps its index, and nothing changes at or
    // after `index`, so no notice is given.
    void ReleaseBefore(int index);
    // The lines given up: 0..Released()-1.
    int Released() const { return static_cast<int>(FReleased); }

    // Every line followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line end adds no empty line.
    void SetText(std::string_view text);

    // name=value lines. Names compare without regard to ASCII case.
    int IndexOfName(std::string_view name) const;
    std::string Value(std::string_view name) const;
    // Replaces the line of that name, or adds one; an empty value deletes it.
    void SetValue(std::string_view name, const std::string& value);

    void SetOnChanging(TChangeNotice notice) { FOnChanging = std::move(notice); }
    // A copy of the lines, one string each.
    std::vector<std::string> Lines() const;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const TLineList* list, std::size_t index) : FList(list), FIndex(index) {}
        std::string_view operator*() const { return FList->At(FIndex); }
        std::string_view operator[](difference_type n) const { return FList->At(FIndex + n); }
        const_iterator& operator++() { ++FIndex; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++FIndex; return old; }
        const_iterator& operator--() { --FIndex; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --FIndex; return old; }
        const_iterator& operator+=(difference_type n) { FIndex += n; return *this; }
        const_iterator& operator-=(difference_type n) { FIndex -= n; return *this; }
        const_iterator operator+(difference_type n) const { return const_iterator(FList, FIndex + n); }
        const_iterator operator-(difference_type n) const { return const_iterator(FList, FIndex - n); }
        difference_type operator-(const const_iterator& other) const
        {
            return static_cast<difference_type>(FIndex) - static_cast<difference_type>(other.FIndex);
        }
        bool operator==(const const_iterator& other) const { return FIndex == other.FIndex; }
        auto operator<=>(const const_iterator& other) const { return FIndex <=> other.FIndex; }

    private:
        const TLineList* FList = nullptr;
        std::size_t FIndex = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, FEnds.size()); }

    bool operator==(const TLineList& other) const;

private:
    void Changing() const
    {
        if (FOnChanging) FOnChanging();
    }
    void CheckIndex(int index, int limit) const;
    std::size_t Begin(std::size_t index) const { return index == 0 ? 0 : FEnds[index - 1]; }
    // Puts `line` in place of the characters [begin, begin + oldLength) and
    // moves the ends from line `from` on by the difference.
    void Splice(std::size_t begin, std::size_t oldLength, std::string_view line, std::size_t from);
    void PushEnd();
    // Makes the lines given up plain empty lines before an edit moves lines.
    void Unrelease();

    std::string FText;                 // the lines back to back
    std::vector<std::uint32_t> FEnds;  // [i]: offset in FText just after line i
    std::size_t FReleased = 0;         // lines given up, read as empty
    std::size_t FDiscarded = 0;        // bytes of FText handed back to the system
    TChangeNotice FOnChanging;
};
