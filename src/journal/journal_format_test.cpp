/*
 * Pins the text of journal lines byte for byte and then parses the same text back, so that a
 * mistake shared by writer and parser can't cancel out. The JournalFormat tests work on one line
 * at a time: a formatter fills a buffer, the line end is taken off, and a parser gets the rest.
 * The ParseJournal tests put a header and such lines together into the text of a whole journal and
 * look at the outcome, the number of the refused line and the renames that are left. All of it
 * happens in memory and no file is opened.
 */
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_reader.h"

namespace {

// The line parsers want a line without its end. This drops the last character whatever it is, so
// it is meant for a line that has its line end.
std::string without_line_end(const std::string& line) {
  return line.substr(0, line.size() - 1);
}

// Formats a rename without an identity. A length of 0, for a line that does not fit, becomes an
// empty string, which TheLongestPathsFitALine looks for. The paths are handed over as C strings
// and end at their first zero unit, so a path with a zero inside has to be written by hand, as at
// the end of RefusesARenameTheWalkerCannotHaveMade.
std::string rename_line(const std::u16string& old_path, const std::u16string& new_path) {
  char line[journal_line_capacity];
  const int length = format_rename_line(old_path.c_str(), new_path.c_str(), nullptr, line);
  return std::string(line, size_t(length));
}

// A row of the table below. The same written text is expected in the old and in the new path,
// because the escaping of a name does not depend on what stands before it.
struct HostileName {
  const char* what;
  std::u16string name;
  // The name as it stands between the quotes of its JSON string.
  std::string written;
};

// Every unit that a name on Linux or Windows can hold must come back exactly.
const HostileName hostile_names[] = {
    {"raw byte on Linux", u"caf\xDCE9", "caf\\udce9"},
    {"lone high surrogate", u"x\xD800y", "x\\ud800y"},
    {"high surrogate at the end", u"x\xDBFF", "x\\udbff"},
    {"low before high", u"\xDC00\xD800", "\\udc00\\ud800"},
    {"non-BMP character", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"quote and backslash", u"a\"b\\c", "a\\\"b\\\\c"},
    {"line ends and tab", u"new\nline\r\t", "new\\nline\\r\\t"},
    {"the arrow of the report", u"a\" -> \"b", "a\\\" -> \\\"b"},
    {"C0 controls", u"\x01\x1B[31m\b\f", "\\u0001\\u001b[31m\\b\\f"},
    {"DEL and C1", u"\x7F\x85\x9B", "\\u007f\\u0085\\u009b"},
    {"bidirectional override",
     u"a\x202E"
     u"b",
     "a\\u202eb"},
    {"line separator",
     u"a\x2028"
     u"b",
     "a\\u2028b"},
    {"Latin and CJK as UTF-8", u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
    {"slash-free JSON escape", u"a/b", "a/b"},
};

// Each name goes through both paths of a line. The loop over the bytes stops before the last one,
// since the line end is itself below 0x20, and it compares them as unsigned because UTF-8 bytes
// such as 0xC3 are negative where char is signed.
TEST(JournalFormat, HostilePathsAreWrittenReadablyAndComeBackExactly) {
  for (const HostileName& test : hostile_names) {
    const std::u16string old_path = u"top/" + test.name;
    const std::u16string new_path = u"top/new " + test.name;
    const std::string line = rename_line(old_path, new_path);
    EXPECT_EQ(line,
              "{\"old\":\"top/" + test.written + "\",\"new\":\"top/new " + test.written + "\"}\n")
        << test.what;
    // Nothing in the line can drive a terminal or split it in two.
    for (size_t i = 0; i + 1 < line.size(); ++i)
      EXPECT_GE(static_cast<unsigned char>(line[i]), 0x20) << test.what << " at " << i;
    // Comparing with the fixed text above does not show that the units survive, so the line is
    // also read back, and both paths must equal the originals unit for unit.
    JournalRecord record;
    ASSERT_TRUE(parse_record_line(without_line_end(line), &record)) << test.what;
    EXPECT_EQ(record.old_path, old_path) << test.what;
    EXPECT_EQ(record.new_path, new_path) << test.what;
    EXPECT_EQ(record.failed, 0) << test.what;
  }
}

TEST(JournalFormat, TheLongestPathsFitALine) {
  const std::u16string path = u"d/" + std::u16string(1021, u'\x01');
  const std::string line = rename_line(path, path);
  ASSERT_FALSE(line.empty());
  JournalRecord record;
  ASSERT_TRUE(parse_record_line(without_line_end(line), &record));
  EXPECT_EQ(record.old_path, path);
  // A line that cannot fit is not cut: it is not written at all.
  const std::u16string longer = u"d/" + std::u16string(1400, u'\x01');
  // Here one path takes 2 + 8400 = 8402 bytes, and the two together 16804, more than the buffer
  // holds. The formatter returns 0, which rename_line turns into the empty string.
  EXPECT_EQ(rename_line(longer, longer), "");
}

TEST(JournalFormat, AFailureLineRepeatsThePathsAndGivesTheErrno) {
  char line[journal_line_capacity];
  // The error is written as a bare number. The reader insists on that:
  // RefusesAnythingButAWholeRecord has the same 17 in quotes and expects a refusal.
  const int length = format_failure_line(u"d/a", u"d/b", 17, line);
  EXPECT_EQ(std::string(line, size_t(length)), "{\"old\":\"d/a\",\"new\":\"d/b\",\"failed\":17}\n");
  JournalRecord record;
  ASSERT_TRUE(parse_record_line(without_line_end(line), &record));
  EXPECT_EQ(record.failed, 17);
}

// A recoding run's line says which kind made the new name, after the
// identity; a reader takes the paths of a line with the field and of one
// without it alike.
TEST(JournalFormat, ARecodingLineNamesItsKindAndReadsLikeAnyOther) {
  // A birth of 0 stands for none and is left out of the text, so the id is "2049:12" and not
  // "2049:12:0", which the parser would refuse.
  const EntryIdentity identity{2049, 12, 0};
  char line[journal_line_capacity];
  const int length =
      format_rename_line(u"d/caf\xC3\xA9", u"d/caf\xE9", &identity, line, "utf8-as-cp1252");
  // In the old path \xC3 and \xA9 are two UTF-16 units, U+00C3 and U+00A9, and each becomes two
  // bytes of UTF-8. The new path has the single unit U+00E9, whose UTF-8 is C3 A9. The bytes of
  // the new name thus look like the units of the old one, but they are different text.
  EXPECT_EQ(std::string(line, size_t(length)),
            "{\"old\":\"d/caf\xC3\x83\xC2\xA9\",\"new\":\"d/"
            "caf\xC3\xA9\",\"id\":\"2049:12\",\"recode\":\"utf8-as-cp1252\"}\n");
  // The second line has neither "id" nor "recode", and the same checks must hold for both.
  for (const std::string& text :
       {without_line_end(line), without_line_end(rename_line(u"d/caf\xC3\xA9", u"d/caf\xE9"))}) {
    JournalRecord record;
    ASSERT_TRUE(parse_record_line(text, &record)) << text;
    EXPECT_EQ(record.old_path, u"d/caf\xC3\xA9");
    EXPECT_EQ(record.new_path, u"d/caf\xE9");
    EXPECT_EQ(record.failed, 0);
  }
}

TEST(JournalFormat, TheHeaderSaysWhetherItIsAPlanAndWhereTheRunWas) {
  for (bool plan : {false, true}) {
    JournalHeader written;
    written.kind = plan ? JournalKind::plan : JournalKind::renames;
    written.directory = u"/home/\xDCFFx";
    written.started = "2026-01-02T03:04:05Z";
    written.has_top = true;
    // The backslash must come back as it is on every platform: parse_header_line only undoes the
    // JSON escape. Reading "\" as "/" is left to parse_journal, which does it after this parser
    // has returned.
    written.top = u"../ph\\otos";
    written.tree = u"/data/ph\\otos";
    char line[journal_line_capacity];
    const int length = format_header_line(written, line);
    const std::string kind = plan ? "plan" : "renames";
    EXPECT_EQ(std::string(line, size_t(length)),
              "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"" + kind +
                  "\",\"directory\":\"/home/\\udcffx\",\"started\":\"2026-01-02T03:04:05Z\","
                  "\"top\":\"../ph\\\\otos\",\"tree\":\"/data/ph\\\\otos\"}\n");
    JournalHeader parsed;
    // Starts from the opposite kind, so a parser that returned true without setting the kind would
    // fail the comparison below.
    parsed.kind = plan ? JournalKind::renames : JournalKind::plan;
    ASSERT_TRUE(parse_header_line(without_line_end(line), &parsed));
    EXPECT_EQ(parsed.kind, written.kind);
    EXPECT_EQ(parsed.directory, written.directory);
    EXPECT_EQ(parsed.started, written.started);
    EXPECT_TRUE(parsed.has_top);
    EXPECT_EQ(parsed.top, written.top);
    EXPECT_EQ(parsed.tree, written.tree);
  }
  // A journal written before they were recorded has neither top nor tree.
  JournalHeader parsed;
  // has_top is what tells a journal without "top" from one whose top is empty. The tree has no
  // such flag: an empty string covers both a missing field and a path that could not be had.
  ASSERT_TRUE(parse_header_line(R"({"journal":"glyphmend","version":1,"kind":"renames",)"
                                R"("directory":"/w","started":"2026-01-02T03:04:05Z"})",
                                &parsed));
  EXPECT_FALSE(parsed.has_top);
  EXPECT_EQ(parsed.tree, u"");
}

TEST(JournalFormat, ARenameLineHoldsTheIdentityOfItsEntry) {
  // 18446744073709551615 is the largest unsigned 64-bit value, and the birth in the second case is
  // far above 2^53. Both would lose digits if the number went through a double anywhere on the
  // way.
  const std::pair<EntryIdentity, std::string> cases[] = {
      {{2049, 18446744073709551615u, 0}, "2049:18446744073709551615"},
      {{2049, 12, 1798113524265589406u}, "2049:12:1798113524265589406"},
  };
  for (const auto& [identity, id] : cases) {
    char line[journal_line_capacity];
    const int length = format_rename_line(u"d/a", u"d/b", &identity, line);
    const std::string text(line, size_t(length));
    EXPECT_EQ(text, "{\"old\":\"d/a\",\"new\":\"d/b\",\"id\":\"" + id + "\"}\n");
    JournalRecord record;
    ASSERT_TRUE(parse_record_line(without_line_end(text), &record));
    EXPECT_TRUE(record.identified);
    EXPECT_EQ(record.identity.device, identity.device);
    EXPECT_EQ(record.identity.node, identity.node);
    EXPECT_EQ(record.identity.birth, identity.birth);
  }
  // A line without "id" is still a whole record. Only identified tells the two apart, so it has to
  // be looked at before identity is used.
  JournalRecord record;
  ASSERT_TRUE(parse_record_line(R"({"old":"d/a","new":"d/b"})", &record));
  EXPECT_FALSE(record.identified);
  // An id that is there must be exact, or the whole line is refused. Every part needs digits,
  // there are two or three parts, and the value is a string, so a bare 12 fails. "1:2:0" fails
  // because a birth of 0 is written by leaving it out. 18446744073709551616 is one more than 64
  // bits hold and must not wrap round to 0.
  for (const char* id :
       {"\"\"", "\"1\"", "\"1:\"", "\":2\"", "\"1:2:\"", "\"1:2:0\"", "\"1:2:3:4\"", "\"1:x\"",
        "12", "\"18446744073709551616:1\"", "\"-1:2\""}) {
    const std::string bad = std::string(R"({"old":"d/a","new":"d/b","id":)") + id + "}";
    EXPECT_FALSE(parse_record_line(bad, &record)) << bad;
  }
}

TEST(JournalFormat, ReadsWhatAPersonOrAnotherToolMayHaveWritten) {
  // The first line has blanks around every token, its keys in the other order, capital hex digits
  // and an escaped slash. In the second, two escapes form a surrogate pair and come back as the
  // two units of U+1F600. The third has unknown fields holding a string and a whole number, which
  // are passed over.
  const std::pair<std::string, std::u16string> cases[] = {
      {R"( { "new" : "d/b" , "old" : "d/\u00E9\/x" } )", u"d/\u00E9/x"},
      {R"({"old":"d/\ud83d\ude00","new":"d/b"})", u"d/\U0001F600"},
      {R"({"old":"d/a","new":"d/b","note":"by hand","line":3})", u"d/a"},
  };
  for (const auto& [line, old_path] : cases) {
    JournalRecord record;
    ASSERT_TRUE(parse_record_line(line, &record)) << line;
    EXPECT_EQ(record.old_path, old_path) << line;
    EXPECT_EQ(record.new_path, u"d/b") << line;
  }
}

TEST(JournalFormat, RefusesAnythingButAWholeRecord) {
  // "failed":0 is refused because a failed of 0 in JournalRecord means that the line is a rename,
  // and 99999999999 because it does not fit the 32 bits of that field. A second "old" would leave
  // open which path counts. The bytes C0 AF are an overlong form of "/", which would give one path
  // two spellings. An unknown field is no fault in itself, but its value may not be true.
  const std::string cases[] = {
      "",
      "{}",
      R"({"old":"d/a"})",
      R"({"old":"d/a","new":7})",
      R"({"old":"d/a","new":"d/b")",
      R"({"old":"d/a","new":"d/b"} x)",
      R"({"old":"d/a","new":"d/b",})",
      R"({"old":"d/a","old":"d/c","new":"d/b"})",
      R"({"old":"d/a","new":"d/b","failed":0})",
      R"({"old":"d/a","new":"d/b","failed":"17"})",
      R"({"old":"d/a","new":"d/b","failed":1.5})",
      R"({"old":"d/a","new":"d/b","failed":99999999999})",
      R"({"old":"d/a","new":"d/b","done":true})",
      R"({"old":"d/\x","new":"d/b"})",
      R"({"old":"d/\u12","new":"d/b"})",
      R"({"old":"d/\u12g4","new":"d/b"})",
      "{\"old\":\"d/a\tb\",\"new\":\"d/b\"}",
      "{\"old\":\"d/\xC0\xAF\",\"new\":\"d/b\"}",          // overlong
      "{\"old\":\"d/\xED\xA0\x80\",\"new\":\"d/b\"}",      // a surrogate in UTF-8
      "{\"old\":\"d/\xF4\x90\x80\x80\",\"new\":\"d/b\"}",  // past U+10FFFF
      "{\"old\":\"d/\xE9\",\"new\":\"d/b\"}",              // cut short
      "{\"old\":\"d/\x80\",\"new\":\"d/b\"}",
      R"(["d/a","d/b"])",
  };
  for (const std::string& line : cases) {
    JournalRecord record;
    EXPECT_FALSE(parse_record_line(line, &record)) << line;
  }
}

TEST(JournalFormat, RefusesAHeaderOfAnotherFormatOrVersion) {
  // The version has to be the number 1, so "1" in quotes is refused. A missing kind is refused as
  // well, and does not fall back to the default of JournalHeader. "directory" and "tree" may be
  // absent, but when they are there they must be strings.
  const std::string cases[] = {
      R"({"journal":"glyphmend","version":2,"kind":"renames"})",
      R"({"journal":"other","version":1,"kind":"renames"})",
      R"({"journal":"glyphmend","version":"1","kind":"renames"})",
      R"({"journal":"glyphmend","version":1})",
      R"({"journal":"glyphmend","version":1,"kind":"moves"})",
      R"({"journal":"glyphmend","version":1,"kind":"renames","directory":1})",
      R"({"journal":"glyphmend","version":1,"kind":"renames","top":"t","tree":7})",
      R"({"old":"d/a","new":"d/b"})",
  };
  for (const std::string& line : cases) {
    JournalHeader parsed;
    EXPECT_FALSE(parse_header_line(line, &parsed)) << line;
  }
}

const std::string header = "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"renames\"}\n";

std::vector<std::u16string> old_paths(const Journal& journal) {
  std::vector<std::u16string> paths;
  for (const JournalRename& rename : journal.renames)
    paths.push_back(rename.old_path);
  return paths;
}

// One journal text and what parse_journal must make of it. line is 0 when the journal is read,
// else the number of the refused line. renames holds old paths and is compared only when the
// journal is read.
struct JournalCase {
  const char* what;
  std::string text;
  JournalReadOutcome outcome;
  int line;
  std::vector<std::u16string> renames;
};

TEST(ParseJournal, TakesTheRenamesInOrderAndRefusesAMalformedLine) {
  // The first 12 characters of such a line are {"old":"d/b" with the closing quote, so b.substr(0,
  // 12) is a line cut off right after its old path.
  const std::string a = rename_line(u"d/a", u"d/A");
  const std::string b = rename_line(u"d/b", u"d/B");
  const JournalCase cases[] = {
      {"renames in order", header + a + b, JournalReadOutcome::read, 0, {u"d/a", u"d/b"}},
      {"CR LF line ends and a blank line",
       header + "\r\n" + without_line_end(a) + "\r\n",
       JournalReadOutcome::read,
       0,
       {u"d/a"}},
      {"a last line cut short is a rename never made",
       header + a + b.substr(0, 12),
       JournalReadOutcome::read,
       0,
       {u"d/a"}},
      {"a whole last line without its line end",
       header + a + without_line_end(b),
       JournalReadOutcome::read,
       0,
       {u"d/a", u"d/b"}},
      {"a last line cut short before the line ends of a killed run's unused room",
       header + a + b.substr(0, 12) + std::string(300, '\n'),
       JournalReadOutcome::read,
       0,
       {u"d/a"}},
      {"whole lines before a killed run's unused room",
       header + a + b + std::string(300, '\n'),
       JournalReadOutcome::read,
       0,
       {u"d/a", u"d/b"}},
      {"a last line cut short before the zero bytes of room not yet filled",
       header + a + b.substr(0, 12) + std::string(100, '\n') + std::string(300, '\0'),
       JournalReadOutcome::read,
       0,
       {u"d/a"}},
      {"whole lines before room filled in part",
       header + a + b + std::string(100, '\n') + std::string(300, '\0') + "\n\n" +
           std::string(30, '\0'),
       JournalReadOutcome::read,
       0,
       {u"d/a", u"d/b"}},
      {"zero bytes inside a line before the last",
       header + a.substr(0, 12) + std::string(20, '\0') + "\n" + b,
       JournalReadOutcome::malformed,
       2,
       {}},
      {"a line cut short before zero bytes and more lines",
       header + b.substr(0, 12) + std::string(20, '\0') + "\n" + a + std::string(20, '\0'),
       JournalReadOutcome::malformed,
       2,
       {}},
      {"a line cut short in the middle",
       header + b.substr(0, 12) + "\n" + a,
       JournalReadOutcome::malformed,
       2,
       {}},
      {"a failure takes its rename back out",
       header + a + b + "{\"old\":\"d/b\",\"new\":\"d/B\",\"failed\":17}\n",
       JournalReadOutcome::read,
       0,
       {u"d/a"}},
      {"a failure of another rename",
       header + a + "{\"old\":\"d/b\",\"new\":\"d/B\",\"failed\":17}\n",
       JournalReadOutcome::malformed,
       3,
       {}},
      {"two failures of one rename",
       header + a + "{\"old\":\"d/a\",\"new\":\"d/A\",\"failed\":13}\n" +
           "{\"old\":\"d/a\",\"new\":\"d/A\",\"failed\":13}\n",
       JournalReadOutcome::malformed,
       4,
       {}},
      {"no header", a, JournalReadOutcome::malformed, 1, {}},
      {"an empty file", "", JournalReadOutcome::malformed, 1, {}},
      {"only a header", header, JournalReadOutcome::read, 0, {}},
      {"a header cut short", header.substr(0, 20), JournalReadOutcome::malformed, 1, {}},
  };
  for (const JournalCase& test : cases) {
    // A new Journal for each case, since parse_journal appends to renames and does not clear them
    // first.
    Journal journal;
    const JournalReadResult result = parse_journal(test.text, &journal);
    EXPECT_EQ(result.outcome, test.outcome) << test.what;
    EXPECT_EQ(result.line, test.line) << test.what;
    // After a refusal the journal may still hold the renames read before the bad line, such as d/a
    // when a failure names another rename, so its content is not compared.
    if (test.outcome == JournalReadOutcome::read) {
      EXPECT_EQ(old_paths(journal), test.renames) << test.what;
    }
  }
}

TEST(ParseJournal, RefusesARenameTheWalkerCannotHaveMade) {
  // The line number of the last "/" decides most of these: it is at 1 in "d/a" but at 3 in
  // "d/x/a", so the directories differ. In "e/a" it is at 1 too, and the text before it differs.
  // The long path has 2 + 1022 = 1024 units, one more than the 1023 that a line has room for in
  // the worst case, though its plain letters fit easily.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"d/a", u"e/a"},                              // into another directory
      {u"d/a", u"d/x/a"},                            // into a subdirectory
      {u"a", u"b"},                                  // no directory at all
      {u"d/a", u"d/.."},                             // onto a name that is no entry
      {u"d/", u"d/b"},                               // an empty name
      {u"d/a", u"d/a"},                              // no change
      {u"d/" + std::u16string(1022, u'a'), u"d/b"},  // longer than any path
  };
  for (const auto& [old_path, new_path] : cases) {
    Journal journal;
    const JournalReadResult result =
        parse_journal(header + rename_line(old_path, new_path), &journal);
    EXPECT_EQ(result.outcome, JournalReadOutcome::malformed) << rename_line(old_path, new_path);
    EXPECT_EQ(result.line, 2);
  }
  Journal journal;
  EXPECT_EQ(parse_journal(header + R"({"old":"d/a\u0000b","new":"d/b"})"
                                   "\n",
                          &journal)
                .outcome,
            JournalReadOutcome::malformed);
}

TEST(ParseJournal, KnowsAPlan) {
  Journal journal;
  // parse_journal accepts a plan like any other journal and reads its lines as renames. Telling
  // the two apart is left to the caller, who has to look at header.kind.
  const std::string plan = "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"plan\"}\n";
  ASSERT_EQ(parse_journal(plan + rename_line(u"d/a", u"d/b"), &journal).outcome,
            JournalReadOutcome::read);
  EXPECT_EQ(journal.header.kind, JournalKind::plan);
}

}  // namespace
