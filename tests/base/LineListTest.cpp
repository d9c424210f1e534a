/*
 * Tests TLineList, which keeps its lines back to back in one buffer. The tests cover the
 * before-change notice, copies, splitting and joining text, edits checked against a plain vector,
 * equality, index bounds and name=value lookup. Every edit case goes through one loop: it builds a
 * list and a vector from the same start and applies the case's lambda to both. It then compares
 * the two as vectors, by count, by iteration and by list equality.
 */
#include "base/LineList.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The notice must come before the change: the listener sees the old content.
TEST(LineList, NoticeArrivesBeforeEachChange)
{
    TLineList list{"a", "b"};
    std::vector<int> countsSeen;
    // The callback reads Count() while the change is still pending, so each recorded number is the
    // size before that change.
    list.SetOnChanging([&] { countsSeen.push_back(list.Count()); });
    list.Add("c");                     // 2
    list.Put(0, "x");                  // 3
    list.Insert(0, "y");               // 3
    list.Delete(1);                    // 4
    // SetText is one change, even though it replaces every line. Here \r\n, \n and a lone \r each
    // end a line, giving four lines.
    list.SetText("1\r\n2\n3\r4");      // 3
    list.Clear();                      // 4
    EXPECT_EQ(countsSeen, (std::vector<int>{2, 3, 3, 4, 3, 4}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(LineList, CopiesDoNotCarryTheNotice)
{
    int notices = 0;
    TLineList list{"a"};
    list.SetOnChanging([&] { ++notices; });
    // The copy starts with no listener. Assign on the original gives one notice and brings in both
    // lines.
    TLineList copy = list;
    copy.Add("b");
    EXPECT_EQ(notices, 0);
    list.Assign(copy);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(LineList, TextAndSetText)
{
    TLineList list;
    list.SetText("one\r\ntwo\nthree\rfour\n");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
    // Text() puts \r\n after every line, including the last, whatever endings came in.
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
    list.SetText("\n\n");
    // A final line end adds no extra empty line, so two line feeds give two empty lines.
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"", ""}));
    list.SetText("a\r\r\nb\n\nc");
    // \r\r\n is a lone \r followed by \r\n, so it ends two lines, and the second of them is empty.
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "", "b", "", "c"}));
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

// The lines lie back to back in one buffer: every edit must move the ends of
// the lines after it, whatever the lengths. Each case runs its edits on a
// list and on a plain vector and compares them after every step.
struct TEditCase {
    const char* Name;
    std::vector<std::string> Start;
    // The lambda gets the list and the model together and must make the same change to both.
    std::function<void(TLineList&, std::vector<std::string>&)> Edit;
};

TEST(LineList, EditsKeepTheOtherLinesIntact)
{
    // The explicit length keeps the zero byte inside the string, and the list must store it as
    // part of the line.
    const std::string nul("a\0b", 3);
    const std::string cp1252 = "caf\xE9 \x80 \x93x\x94";
    const std::string longLine(70000, 'x');
    const TEditCase cases[] = {
        {"put longer in the middle", {"one", "two", "three"},
         [](TLineList& l, std::vector<std::string>& v) { l.Put(1, "twenty-two"); v[1] = "twenty-two"; }},
        {"put shorter at the start", {"one", "two", "three"},
         [](TLineList& l, std::vector<std::string>& v) { l.Put(0, ""); v[0] = ""; }},
        {"put at the end", {"one", "", "three"},
         [](TLineList& l, std::vector<std::string>& v) { l.Put(2, "3"); v[2] = "3"; }},
        {"insert at each place", {"a", "b"},
         [](TLineList& l, std::vector<std::string>& v) {
             // Starting from two lines, index 0 inserts at the front, 2 in the middle, and 4
             // equals Count, which appends.
             for (int i : {0, 2, 4}) {
                 l.Insert(i, "new" + std::to_string(i));
                 v.insert(v.begin() + i, "new" + std::to_string(i));
             }
         }},
        {"insert an empty line", {"a", "b"},
         [](TLineList& l, std::vector<std::string>& v) { l.Insert(1, ""); v.insert(v.begin() + 1, ""); }},
        {"delete first, middle, last", {"a", "bb", "ccc", "dddd", "eeeee"},
         [](TLineList& l, std::vector<std::string>& v) {
             // Each deletion shifts the rest, so indexes 0, 1 and 2 remove "a", "ccc" and "eeeee"
             // in turn.
             for (int i : {0, 1, 2}) {
                 l.Delete(i);
                 v.erase(v.begin() + i);
             }
         }},
        {"delete the first lines", {"a", "", "ccc", "d"},
         [](TLineList& l, std::vector<std::string>& v) { l.DeleteFirst(2); v.erase(v.begin(), v.begin() + 2); }},
        {"delete more first lines than there are", {"a", "b"},
         [](TLineList& l, std::vector<std::string>& v) { l.DeleteFirst(5); v.clear(); }},
        {"bytes of every kind", {"x"},
         [&](TLineList& l, std::vector<std::string>& v) {
             // Lines added one by one are stored as given: a zero byte, high bytes, 70000 bytes,
             // or a \r inside a line.
             for (const std::string& s : {nul, cp1252, longLine, std::string("\t\r")}) {
                 l.Add(s);
                 v.push_back(s);
             }
             // This replaces a three-byte line with a longer one, so the ends of every line after
             // it must shift.
             l.Put(1, cp1252);
             v[1] = cp1252;
         }},
        // Lines given up read as empty and keep their places; an edit after
        // that sees them as empty lines.
        {"give up lines, then read", {"a", "bb", "ccc", "dddd"},
         [](TLineList& l, std::vector<std::string>& v) {
             l.ReleaseBefore(2);
             // This asks for less than was already given up, and it has no effect.
             l.ReleaseBefore(1);  // never taken back
             v[0] = v[1] = "";
         }},
        {"give up lines, then put", {"a", "bb", "ccc", "dddd"},
         [](TLineList& l, std::vector<std::string>& v) {
             l.ReleaseBefore(2);
             l.Put(2, "C");
             v[0] = v[1] = "";
             v[2] = "C";
         }},
        {"give up lines, then insert, delete and add", {"a", "bb", "ccc", "dddd"},
         [](TLineList& l, std::vector<std::string>& v) {
             l.ReleaseBefore(3);
             l.Insert(1, "new");
             l.Delete(0);
             l.Add("last");
             // After ReleaseBefore(3) the list reads {"", "", "", dddd}. Insert(1) gives {"", new,
             // "", "", dddd}, and Delete(0) gives {new, "", "", dddd} before "last" is appended.
             v = {"new", "", "", "dddd", "last"};
         }},
        {"give up lines, then add only", {"a", "bb"},
         [](TLineList& l, std::vector<std::string>& v) {
             l.ReleaseBefore(1);
             l.Add("ccc");
             v = {"", "bb", "ccc"};
         }},
        {"give up more lines than there are", {"a", "bb"},
         [](TLineList& l, std::vector<std::string>& v) {
             // Releasing past the end raises nothing and blanks every line. DeleteFirst(1) then
             // leaves one empty line.
             l.ReleaseBefore(9);
             l.DeleteFirst(1);
             v = {""};
         }},
        {"give up pages of long lines", {},
         [&](TLineList& l, std::vector<std::string>& v) {
             for (int i = 0; i < 40; ++i) {
                 // The leading number makes every line distinct. Forty lines of about 30000 bytes
                 // give well over a megabyte of text.
                 const std::string line = std::to_string(i) + std::string(30000, static_cast<char>('a' + i % 26));
                 l.Add(line);
                 v.push_back(line);
             }
             // The released range grows to 5, then 12, then 30 lines, and the model blanks the
             // same prefix each time.
             for (int i : {5, 12, 30}) {
                 l.ReleaseBefore(i);
                 for (int j = 0; j < i; ++j) v[static_cast<size_t>(j)].clear();
             }
         }},
        {"add a line of the list itself", {"first", "second"},
         [](TLineList& l, std::vector<std::string>& v) {
             for (int i = 0; i < 40; ++i) {
                 // The text added is read from the list itself, so Add must take the text before
                 // its own storage changes.
                 l.Add(l[i % 2]);
                 v.push_back(v[i % 2]);
             }
         }},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLineList list(c.Start);
        std::vector<std::string> model = c.Start;
        c.Edit(list, model);
        EXPECT_EQ(list.Lines(), model);
        ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
        size_t i = 0;
        for (const std::string_view line : list) EXPECT_EQ(line, model[i++]);
        // A list built from the model must compare equal, so released lines compare as ordinary
        // empty lines.
        EXPECT_EQ(list, TLineList(model));
    }
}

TEST(LineList, EqualityLooksAtWhereLinesEnd)
{
    // Both sides join to "abc", so equality must compare where each line ends, not only the bytes.
    EXPECT_NE(TLineList({"ab", "c"}), TLineList({"a", "bc"}));
    EXPECT_NE(TLineList({"a", ""}), TLineList({"a"}));
    EXPECT_EQ(TLineList({"a", ""}), TLineList({"a", ""}));
}

TEST(LineList, IndexOutOfBoundsRaises)
{
    TLineList list{"a"};
    // Get and Delete reject any index outside 0..Count-1, but Insert also accepts Count, which
    // appends.
    EXPECT_THROW(list.Get(1), Exception);
    EXPECT_THROW(list.Get(-1), Exception);
    EXPECT_THROW(list.Delete(3), Exception);
    EXPECT_NO_THROW(list.Insert(1, "end"));
}

TEST(LineList, NameValueLines)
{
    TLineList list{"user_name=SYSDBA", "Force_Write=0", "flag"};
    // Names match regardless of case. A line without '=' is a name whose value is empty.
    EXPECT_EQ(list.IndexOfName("FORCE_WRITE"), 1);
    EXPECT_EQ(list.Value("force_write"), "0");
    EXPECT_EQ(list.IndexOfName("flag"), 2);
    EXPECT_EQ(list.Value("flag"), "");
    // The line is rewritten with the name as passed, so the old spelling "Force_Write" is
    // replaced.
    list.SetValue("force_write", "1");
    EXPECT_EQ(list[1], "force_write=1");
    // A name not found is appended as a new line.
    list.SetValue("no_reserve", "0");
    EXPECT_EQ(list[3], "no_reserve=0");
    // An empty value removes the line, leaving three.
    list.SetValue("user_name", "");
    EXPECT_EQ(list.IndexOfName("user_name"), -1);
    EXPECT_EQ(list.Count(), 3);
}

}  // namespace
