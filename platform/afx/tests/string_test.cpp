// CString, CStringA and the collections: the edges callers meet (bounds, counts, the buffer
// protocol, operator[] inserting, positions surviving removals).
#include <gtest/gtest.h>

#include "afx/collections.h"
#include "afx/string.h"
#include "fs/test_root.h"

TEST(CStringText, FormatSearchAndEdit)
{
    CString s;
    // Both %s and %ls take wide text here, so either can be given a char16_t string.
    s.Format(u"%s=%d (%ls)", u"copies", 3, u"Letter");
    EXPECT_EQ(s, CString(u"copies=3 (Letter)"));
    EXPECT_EQ(s.GetLength(), 17);

    CString t(u"Office Printer");
    EXPECT_EQ(t.Left(6), CString(u"Office"));
    // Counts and positions out of range are clamped, not refused: a negative count or a start past
    // the end gives an empty string, and Right(99) gives the whole text.
    EXPECT_EQ(t.Left(-3), CString());
    EXPECT_EQ(t.Mid(7), CString(u"Printer"));
    EXPECT_EQ(t.Mid(7, 3), CString(u"Pri"));
    EXPECT_EQ(t.Mid(40), CString());
    EXPECT_EQ(t.Right(7), CString(u"Printer"));
    EXPECT_EQ(t.Right(99), t);
    EXPECT_EQ(t.Find(u'P'), 7);
    EXPECT_EQ(t.Find(u"ice"), 3);
    // "ice" starts at 3, so a search from 4 misses it. A start past the end also gives -1.
    EXPECT_EQ(t.Find(u"ice", 4), -1);
    EXPECT_EQ(t.Find(u'x', 99), -1);
    EXPECT_EQ(t.ReverseFind(u'r'), 13);

    CString r(u"a-b-c--d");
    // Inserted text is not searched again, or replacing "-" by "--" would never end. The four
    // dashes become eight, which is the count Remove returns below.
    EXPECT_EQ(r.Replace(u"-", u"--"), 4);
    EXPECT_EQ(r, CString(u"a--b--c----d"));
    // An empty search text matches nothing and leaves the string as it is.
    EXPECT_EQ(r.Replace(u"", u"x"), 0);
    EXPECT_EQ(r.Remove(u'-'), 8);
    EXPECT_EQ(r, CString(u"abcd"));

    CString blanks(u" \t Tray 1 \r\n");
    EXPECT_EQ(blanks.Trim(), CString(u"Tray 1"));
    CString upper(u"grün tray");
    EXPECT_EQ(upper.MakeUpper(), CString(u"GRÜN TRAY"));
    EXPECT_EQ(CString(u"office").CompareNoCase(u"OFFICE"), 0);
    EXPECT_LT(CString(u"A4").CompareNoCase(u"letter"), 0);
}

TEST(CStringText, BufferProtocolAndTokens)
{
    CString s(u"old");
    WCHAR* buffer = s.GetBuffer(16);
    std::u16string_view written = u"Tray 2";
    std::copy(written.begin(), written.end(), buffer);
    // ReleaseBuffer without a length finds the new end by this terminator, so it must be written
    // first.
    buffer[written.size()] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, CString(u"Tray 2"));
    s.GetBuffer(10);
    // An explicit length cuts the kept text: "Tray 2" becomes "Tray" with nothing written to the
    // buffer.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, CString(u"Tray"));

    CString list(u"A4;;Letter; Legal");
    std::vector<CString> tokens;
    int at = 0;
    // Tokenize moves the position on and makes it negative once no token is left, so the test
    // comes after each call. The empty field between the two semicolons is skipped, giving three
    // tokens, while the blank before "Legal" is kept.
    for (CString token = list.Tokenize(u";", at); at >= 0; token = list.Tokenize(u";", at)) tokens.push_back(token);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], CString(u"Letter"));
    EXPECT_EQ(tokens[2], CString(u" Legal"));
}

TEST(CStringText, ResourceStringsAndNarrowForms)
{
    ps::fs::ScopedTestRoot root;
    CString missing(u"x");
    // A failed load empties the string, so the earlier "x" does not survive.
    EXPECT_FALSE(missing.LoadString(4711));
    EXPECT_TRUE(missing.IsEmpty());

    CStringA narrow(CString(u"B\u00fcrodrucker"));
    // The narrow form is UTF-8: the one letter ü takes two bytes, and converting back restores it.
    EXPECT_EQ(narrow.str(), "B\xc3\xbc" "rodrucker");
    EXPECT_EQ(static_cast<CString>(narrow), CString(u"B\u00fcrodrucker"));
}

TEST(Collections, MapIndexInsertsAnEmptyEntryAndWalksInOrder)
{
    CMap<CString, const CString&, int, int> counts;
    EXPECT_EQ(counts[u"Tray 2"], 0);  // reading through [] inserts
    EXPECT_EQ(counts.GetCount(), 1);
    counts[u"Tray 1"] = 5;
    int value = -1;
    EXPECT_TRUE(counts.Lookup(u"Tray 1", value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(counts.Lookup(u"Tray 3", value));
    std::vector<CString> keys;
    for (POSITION pos = counts.GetStartPosition(); pos;) {
        CString key;
        counts.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    // The walk goes by key order, not insertion order: "Tray 2" was inserted first and comes
    // second.
    EXPECT_EQ(keys, (std::vector<CString>{u"Tray 1", u"Tray 2"}));
    EXPECT_TRUE(counts.RemoveKey(u"Tray 2"));
    EXPECT_FALSE(counts.RemoveKey(u"Tray 2"));
}

TEST(Collections, ListPositionsSurviveOtherRemovals)
{
    CStringList jobs;
    jobs.AddTail(u"b");
    POSITION c = jobs.AddTail(u"c");
    jobs.AddHead(u"a");
    // Removing "b" must leave the position taken for "c" usable.
    jobs.RemoveAt(jobs.Find(u"b"));
    EXPECT_EQ(jobs.GetAt(c), CString(u"c"));
    std::vector<CString> order;
    for (POSITION pos = jobs.GetHeadPosition(); pos;) order.push_back(jobs.GetNext(pos));
    EXPECT_EQ(order, (std::vector<CString>{u"a", u"c"}));
    // Two entries remain, at indexes 0 and 1, so index 2 has no position.
    EXPECT_EQ(jobs.FindIndex(2), nullptr);
    EXPECT_EQ(jobs.RemoveHead(), CString(u"a"));
    EXPECT_EQ(jobs.GetCount(), 1);
}

TEST(Collections, ArrayGrowsInsertsAndRemoves)
{
    CArray<int> pages;
    // Setting index 3 of an empty array grows it to four elements.
    pages.SetAtGrow(3, 9);
    EXPECT_EQ(pages.GetSize(), 4);
    // Puts two sevens at indexes 1 and 2 and moves the 9 from index 3 to 5. Removing the first
    // three elements then brings it to index 2.
    pages.InsertAt(1, 7, 2);
    EXPECT_EQ(pages.GetSize(), 6);
    EXPECT_EQ(pages[1], 7);
    pages.RemoveAt(0, 3);
    EXPECT_EQ(pages.GetSize(), 3);
    EXPECT_EQ(pages[2], 9);
    CStringArray names;
    names.Add(u"A4");
    names.Add(CString(u"Letter"));
    EXPECT_EQ(names.GetAt(1), CString(u"Letter"));
}
