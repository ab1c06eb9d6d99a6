/*
 * Checks how wrapped paragraphs are joined, first against expected texts written by hand in the
 * table behind Cases(), then against ParagraphOracle on random and real texts that have no written
 * answer. Table rows run as bytes and again as UTF-16, whole and one byte at a time. Generators
 * put random texts together from fragments on which the rules turn, and the streamed pass gets
 * them cut into random pieces, so that a decision waiting for the next line must survive a cut.
 * The last tests cover seams, where a text may be split and its parts joined apart, the whole-text
 * calls and the character tables.
 */
#include "conversion/paragraphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conversion/profile.h"
#include "conversion/unicode.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/paragraph_stream.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::ParagraphOracle;
using test::StreamParagraphs;

// One row of the rule table: `in` must become `out` byte for byte, line ends and trailing blanks
// included. The texts are std::string because some rows hold NUL bytes and others are built at run
// time from Repeat, Quote or Quoted.
struct Case {
  const char* name;
  std::string in;
  std::string out;
  // A row that leaves this out gets false. The same input may stand in the table under both
  // settings: "exam-\nple\n" gives "exam-ple\n" without it and "example\n" with it.
  bool dehyphenate = false;
};

// Names a case in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Zero repeats give an empty string. Rows use it to stand exactly at a bound: after a "-- " line,
// Repeat("a\n", 8) fills the eight lines that a signature holds, so the "b" that follows is the
// first line free to join, and "b\nc" comes out as "b c".
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Prose wrapped as fmt -w 72 wraps it (its width is 67), and the one line it joins to.
const std::string kRiver =
    "The river had risen in the night, and by morning the lower road was\n"
    "under water from the mill to the bridge, so that the carts which\n"
    "came in from the farms each market day had to go round by the hill,\n"
    "where the lane is narrow and the hedges are high.\n";
// Exactly as long as kRiver, since each line end inside the paragraph became one blank and the
// last one stayed. Rows put kRiver ahead of the lines they are about, so that the text has a width
// to measure them by. Its second line ends at 64 columns: "came" would have needed 64 + 1 + 4 =
// 69, more than 67, so that end is the wrapper's. An edit to the wording must keep the two strings
// in step.
const std::string kRiverJoined =
    "The river had risen in the night, and by morning the lower road was under water from the "
    "mill to the bridge, so that the carts which came in from the farms each market day had to "
    "go round by the hill, where the lane is narrow and the hedges are high.\n";

// Each line of `text` quoted once.
std::string Quoted(const std::string& text) {
  // Copies line by line, with the line end taken along: in "a\nb\n" the first round finds the end
  // at 1, copies the two bytes "a\n" behind "> " and goes on from 2. An empty line would come out
  // as "> " with its blank, where Quote below drops the blank.
  std::string out;
  for (size_t from = 0; from < text.size();) {
    // The text must end in a line end. Without one, find gives npos for the last line, npos + 1
    // wraps to 0, and the loop would begin again at the text's start without coming to an end.
    const size_t end = text.find('\n', from);
    out += "> " + text.substr(from, end + 1 - from);
    from = end + 1;
  }
  return out;
}

// A paragraph of a PDF's text, its lines about 92 columns as printed and every third of them two
// printed lines as one, and the paragraph as one line; each then ends a page.
std::pair<std::string, std::string> GluedPdfParagraph() {
  // The words are taken in turn and the count runs on over the line ends, so that lines start at
  // different words while the text stays the same in every run. None of them has a capital or a
  // mark, which keeps sentence ends out of the middle of the paragraph.
  static const char* const kWords[] = {"the", "river", "had",   "risen",   "in",    "night",
                                       "and", "by",    "the",   "morning", "lower", "road",
                                       "was", "under", "water", "from",    "mill",  "to"};
  std::string text, joined, line;
  size_t word = 0;
  for (int k = 0; k < 12; ++k) {
    // Of the twelve lines, numbers 1, 4, 7 and 10 get 200 columns, about two printed lines, and
    // the other eight get 92. The printed lines must stay the larger share, as the row built on
    // this text expects the full lines of 92 to join in spite of the long ones.
    const size_t columns = k % 3 == 1 ? 200 : 92;
    // The test comes before a word is added, so a line ends at its column or a little past it. The
    // longest word has seven letters, which takes a line from 91 to 91 + 1 + 7 = 99 at the
    // furthest.
    while (line.size() < columns) {
      // Appended one by one: mingw's GCC 12 sees a false overlap in " " + a word inlined here.
      if (!line.empty()) line += ' ';
      line += kWords[word++ % std::size(kWords)];
    }
    // The full stop goes after the twelfth line alone. `line` itself is left without it, so the
    // one-line copy below stays a plain run of words and gets its own stop in the return.
    text += line + (k == 11 ? ".\n" : "\n");
    if (!joined.empty()) joined += ' ';
    joined += line;
    line.clear();
  }
  // Both texts close with an empty line and a form feed. This page end stands after the paragraph
  // and not inside it, so it is expected to come through unchanged.
  return {text + "\n\f", joined + ".\n\n\f"};
}

// Each line of `text` after `marks`, as a reply quotes a mail; an empty line takes the marks
// without the blank after them.
std::string Quote(const std::string& text, const std::string& marks) {
  // Walks the text by character and writes a line out when its line end is met, so whatever
  // follows the last line end is dropped: texts given to it must end in one. As it works on
  // finished text, the same call makes a row's input and its expected output, as in Quote(kRiver,
  // ">   ") and Quote(kRiverJoined, ">   ").
  std::string quoted, line;
  for (const char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // The cut falls just behind the last character that is not a blank: "> > " becomes "> >" and
    // ">   " becomes ">". Marks made of blanks alone would give npos, whose + 1 wraps to 0, and so
    // an empty line without marks.
    quoted +=
        (line.empty() ? marks.substr(0, marks.find_last_not_of(' ') + 1) : marks) + line + "\n";
    line.clear();
  }
  return quoted;
}

// A paragraph filled greedily at 72 (each line takes every word that fits), then a list of
// settings whose lines end where the next word would have fitted: ended on purpose.
const std::string kSettingsParagraph =
    "The settings file lies beside the program and holds one setting on each\n"
    "of its lines, a name and then its value, and a line that starts with a\n"
    "hash mark is a comment that the program passes over. A setting that the\n"
    "file does not name keeps the value that the program was built with, and\n"
    "a name that it does not know is reported with its line.\n";
// The first line of the paragraph has 71 columns, and "of" after it would have needed 71 + 1 + 2 =
// 74, past the 72 it was filled to. Its end is therefore one that the wrapper had to make, and it
// becomes a blank here like the three after it.
const std::string kSettingsJoined =
    "The settings file lies beside the program and holds one setting on each of its lines, a "
    "name and then its value, and a line that starts with a hash mark is a comment that the "
    "program passes over. A setting that the file does not name keeps the value that the program "
    "was built with, and a name that it does not know is reported with its line.\n";
// Used unchanged on both sides of its rows, since no line of it may join. The line on the width
// has 48 columns, and "indent" after it would have reached 48 + 1 + 6 = 55, well inside 72, so a
// greedy wrapper would not have ended the line there. A line lengthened until the next word no
// longer fits would break the rows.
const std::string kSettingsList =
    "Each setting, with its value as the program is built:\n"
    "width 72 wraps the output at seventy-two columns\n"
    "indent 4 sets each paragraph's first line in\n"
    "quote > marks the lines of a quoted mail\n"
    "hyphen on joins a word broken at a line end\n"
    "tabs 8 sets the columns that a tab reaches\n"
    "blank 1 keeps one empty line between paragraphs\n"
    "code off leaves indented lines of code as they are\n"
    "mark on writes a byte-order mark before the output\n"
    "name _ is put before the name of each output file\n";

// Numbers at a line's start after lines of the greedy text above, the width (72) theirs.
const std::string kCarriedNumbers =
    "The lines are read as the comma-separated values that are set out in RFC\n"
    "4180. A line that the program cannot read is reported with its number.\n"
    "\n"
    "To read a file:\n"
    "1. Open it with the name that the first argument of the program gives.\n"
    "2. Read its lines one after the other, each to the end of its last word.\n"
    "\n"
    "       The data are encoded as described for the base32 alphabet in RFC\n"
    "       4648. When decoding, the input may contain newlines in addition.\n";
// "4180. A" and "4648. When" look like list markers, yet they join: the line before "4180." is 72
// columns long, and the number would have needed 72 + 1 + 5 = 78. "1." stays a marker because "To
// read a file:" has 15 columns and room for it. "2." stays too, though the line before it has 70
// columns and 70 + 1 + 2 = 73 is past the width, because that line is a list item.
const std::string kCarriedNumbersJoined =
    "The lines are read as the comma-separated values that are set out in RFC 4180. A line "
    "that the program cannot read is reported with its number.\n"
    "\n"
    "To read a file:\n"
    "1. Open it with the name that the first argument of the program gives.\n"
    "2. Read its lines one after the other, each to the end of its last word.\n"
    "\n"
    "       The data are encoded as described for the base32 alphabet in RFC 4648. When "
    "decoding, the input may contain newlines in addition.\n";

// Lines that a wrapper balancing its lines ended a little short of the width (71): the next
// line's first word would have fitted after each of the first ones, by a column or two.
const std::string kBalanced = Repeat(
    "The river had risen in the night, and by morning the lower road was\n"
    "a yard under water from the mill to the bridge, so that the carts which\n",
    9);
// Derived from kBalanced instead of written out, so the two cannot drift apart. It must be defined
// after kBalanced: strings at namespace scope in one source file are built in the order of their
// definitions, and the lambda runs while this one is built.
const std::string kBalancedJoined = [] {
  std::string joined = kBalanced;
  // The range stops one short of the end so that the last line end stays. The other seventeen
  // become blanks, one for one. After a first line of 67 columns, "a" would have reached 67 + 1 +
  // 1 = 69 of the 71, which a greedy wrapper would have used.
  std::replace(joined.begin(), joined.end() - 1, '\n', ' ');
  return joined;
}();

// The table is built at the first call and the same object is handed out from then on. A row's
// place in it becomes part of its test's name, so a row put in the middle renames the tests of the
// rows after it. Where a rule has an exception, the rows that meet it and the near misses stand
// side by side; a new rule wants both, since a near miss shows where the rule has to stop.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"paragraphs", "The quick brown\nfox.\n\nNew\npara\n", "The quick brown fox.\n\nNew para\n"},
      {"CR LF paragraphs", "one\r\ntwo\r\n\r\nthree\r\n", "one two\r\n\r\nthree\r\n"},
      {"list items", "items:\n- one\n- two\ncontinued\n", "items:\n- one\n- two continued\n"},
      {"quoted lines", "> a\n> b\nreply\nhere\n", "> a b\nreply here\n"},
      {"quote of two depths", "> > a\n> > b\n> c\n> d\n>> e\n>>f\n", "> > a b\n> c d\n>> e f\n"},
      {"quote marks with a tab", ">\ta\n>\tb\n", ">\ta b\n"},
      {"a quote's empty line", "> a\n>\n> b\n> \n> c\n", "> a\n>\n> b\n> \n> c\n"},
      {"list items inside a quote", "> items:\n> - one\n> - two\n> more\n",
       "> items:\n> - one\n> - two more\n"},
      // As unquoted lines do, an unindented line joins the indented line whose end before stayed.
      {"indented lines inside a quote", "> text\n>     code\n>     more\n> after\n",
       "> text\n>     code\n>     more after\n"},
      {"heading and rule inside a quote", "> # Head\n> text\n> ---\n> more\n",
       "> # Head\n> text\n> ---\n> more\n"},
      {"hyphens inside a quote", "> well-\n> known\n", "> well-known\n"},
      {"dehyphenate inside a quote", "> exam-\n> ple\n", "> example\n", true},
      {"quote then text", "> a\nb\n", "> a\nb\n"},
      {"CR LF quote", "> a\r\n> b\r\n\r\n> c\r\n", "> a b\r\n\r\n> c\r\n"},
      {"quote without a blank", "a\n>b\nc\n", "a\n>b\nc\n"},
      {"indented line", "line   \n  indented\nnext\n", "line   \n  indented next\n"},
      {"underlined heading", "Title\n=====\ntext\nmore\n", "Title\n=====\ntext more\n"},
      {"heading", "# Head\ntext\nmore\n", "# Head\ntext more\n"},
      {"trailing blanks go with a joined end", "a \t \nb\n", "a b\n"},
      {"soft hyphen", "hyphen\xC2\xAD\nation\n", "hyphenation\n"},
      {"typesetter's hyphen stays", "de\u2010\nfault\n", "de\u2010fault\n"},
      {"dehyphenate: typesetter's hyphen", "de\u2010\nfault\n", "default\n", true},
      {"dehyphenate: typesetter's hyphen before a capital", "core\u2010\nUtils\n", "coreUtils\n",
       true},
      {"soft hyphen before blanks", "hyphen\xC2\xAD  \nation\n", "hyphenation\n"},
      {"hyphen stays", "well-\nknown\n", "well-known\n"},
      {"hyphen between digits", "10-\n20\n", "10-20\n"},
      {"hyphen before blanks", "well-  \nknown\n", "well-known\n"},
      {"hyphen after a blank", "a -\nb\n", "a - b\n"},
      {"hyphen alone", "-\nb\n", "- b\n"},
      {"hyphen after a tab", "a\t-\nb\n", "a\t- b\n"},
      {"hyphen without --dehyphenate", "exam-\nple\n", "exam-ple\n"},
      {"dehyphenate", "exam-\nple\n", "example\n", true},
      {"dehyphenate: capital after", "Ex-\nAmple\n", "Ex-Ample\n", true},
      {"dehyphenate: digits", "3-\n4\n", "3-4\n", true},
      {"dehyphenate: Cyrillic", "при-\nмер\n", "пример\n", true},
      {"dehyphenate: Cyrillic capital", "При-\nМер\n", "При-Мер\n", true},
      {"dehyphenate: sharp s after", "Stra-\nße\n", "Straße\n", true},
      {"dehyphenate: sharp s before", "Fuß-\nball\n", "Fußball\n", true},
      {"dehyphenate: 8-bit byte is no letter", "caf\xE9-\nbar\n", "caf\xE9-bar\n", true},
      {"dehyphenate: hyphen after a blank", "a -\nb\n", "a - b\n", true},
      // An ASCII hyphen after a letter goes or stays as the text writes the word elsewhere.
      {"dehyphenate: a compound written elsewhere",
       "A user-friendly tool.\n\nIt is user-\nfriendly.\n",
       "A user-friendly tool.\n\nIt is user-friendly.\n", true},
      {"dehyphenate: a compound written after it", "So user-\nfriendly\n\nand user-friendly\n",
       "So user-friendly\n\nand user-friendly\n", true},
      {"dehyphenate: one word written elsewhere, before a capital",
       "JavaScript and Java-\nScript\n", "JavaScript and JavaScript\n", true},
      {"dehyphenate: both written, the letter rule", "non-zero, nonzero, non-\nzero\n",
       "non-zero, nonzero, nonzero\n", true},
      {"dehyphenate: neither written, the letter rule", "so user-\nfriendly\n", "so userfriendly\n",
       true},
      {"dehyphenate: each part of a longer compound", "run-time-checked\n\nrun-\ntime-\nchecked\n",
       "run-time-checked\n\nrun-time-checked\n", true},
      {"dehyphenate: a compound of Cyrillic words", "по-русски\n\nпо-\nрусски\n",
       "по-русски\n\nпо-русски\n", true},
      {"dehyphenate: the next word ends with its line",
       "well-known\n\nwell-\nknown\xC2\xAD\nness\n", "well-known\n\nwell-knownness\n", true},
      {"dehyphenate: a next word longer than looked at",
       "user-" + std::string(64, 'x') + "\n\nuser-\n" + std::string(65, 'x') + "\n",
       "user-" + std::string(64, 'x') + "\n\nuser" + std::string(65, 'x') + "\n", true},
      // bash(1) as groff sets it at 72 columns with hyphenation: it writes "non-interactive".
      {"dehyphenate: a man page's compound",
       "       When bash is invoked as an interactive login shell, or as a  non-\n"
       "       interactive shell with the --login option, it first reads and ex\u2010\n"
       "       ecutes commands from the file /etc/profile, if that file  exists.\n"
       "\n"
       "       When an interactive login shell exits, or a non-interactive login\n"
       "       shell executes the exit builtin command, bash reads and  executes\n",
       "       When bash is invoked as an interactive login shell, or as a  non-interactive shell "
       "with the --login option, it first reads and executes commands from the file "
       "/etc/profile, if that file  exists.\n"
       "\n"
       "       When an interactive login shell exits, or a non-interactive login shell executes "
       "the exit builtin command, bash reads and  executes\n",
       true},
      {"CJK", "中文\n文字\n", "中文文字\n"},
      {"CJK punctuation", "文。\n「字」\n", "文。「字」\n"},
      {"CJK outside the basic plane", "\xF0\xA0\x80\x80\n中\n", "\xF0\xA0\x80\x80中\n"},
      {"CJK then Latin", "中\nabc\n", "中 abc\n"},
      {"Hangul puts spaces", "한국\n어\n", "한국 어\n"},
      {"8-bit bytes pass through", "\xC3\n\xA4\xFF\n", "\xC3 \xA4\xFF\n"},
      {"rule ===", "a\n===\nb\n", "a\n===\nb\n"},
      {"rule ---", "a\n---\nb\n", "a\n---\nb\n"},
      {"rule ***", "a\n***\nb\n", "a\n***\nb\n"},
      {"rule ___", "a\n___\nb\n", "a\n___\nb\n"},
      {"rule ~~~", "a\n~~~\nb\n", "a\n~~~\nb\n"},
      {"rule ###", "a\n###\nb\n", "a\n###\nb\n"},
      {"rule with blanks after", "a\n=====  \t\nb\n", "a\n=====  \t\nb\n"},
      {"rule of seven #", "a\n#######\nb\n", "a\n#######\nb\n"},
      {"near miss --", "a\n--\nb\n", "a --b\n"},
      {"near miss =-=", "a\n=-=\nb\n", "a =-= b\n"},
      {"near miss #hashtag", "a\n#hashtag\nb\n", "a #hashtag b\n"},
      {"near miss ==x", "a\n==x\nb\n", "a ==x b\n"},
      {"near miss === x", "a\n=== x\nb\n", "a === x b\n"},
      {"heading of six", "a\n###### H\nb\n", "a\n###### H\nb\n"},
      {"heading after a tab", "a\n#\tH\nb\n", "a\n#\tH\nb\n"},
      {"seven # are no heading", "a\n####### H\nb\n", "a ####### H b\n"},
      {"# alone", "a\n#\nb\n", "a # b\n"},
      {"marker -", "a\n- x\n", "a\n- x\n"},
      {"marker - tab", "a\n-\tx\n", "a\n-\tx\n"},
      {"marker *", "a\n* x\n", "a\n* x\n"},
      {"marker +", "a\n+ x\n", "a\n+ x\n"},
      {"marker bullet", "a\n• x\n", "a\n• x\n"},
      {"marker en dash", "a\n– x\n", "a\n– x\n"},
      {"marker em dash", "a\n— x\n", "a\n— x\n"},
      {"marker 1.", "a\n1. x\n", "a\n1. x\n"},
      {"marker nine digits)", "a\n123456789) x\n", "a\n123456789) x\n"},
      {"marker (1)", "a\n(1) x\n", "a\n(1) x\n"},
      {"marker (nine digits)", "a\n(123456789)\tx\n", "a\n(123456789)\tx\n"},
      {"marker a)", "a\na) x\n", "a\na) x\n"},
      {"marker Z)", "a\nZ) x\n", "a\nZ) x\n"},
      {"near miss ab)", "a\nab) x\n", "a ab) x\n"},
      {"marker а) of Cyrillic", "а) первый\nб) второй\n", "а) первый\nб) второй\n"},
      {"marker α) of Greek", "a\nα)\tx\n", "a\nα)\tx\n"},
      {"marker א) of Hebrew", "a\nא) x\n", "a\nא) x\n"},
      {"marker ß) of a lowercase letter alone", "a\nß) x\n", "a\nß) x\n"},
      {"indented marker б)",
       "    первый пункт списка, достаточно длинный для ширины строки, да\n    б) второй\n",
       "    первый пункт списка, достаточно длинный для ширины строки, да\n    б) второй\n"},
      {"near miss аб)", "a\nаб) x\n", "a аб) x\n"},
      {"near miss б)x", "a\nб)x\n", "a б)x\n"},
      {"near miss б.", "a\nб. x\n", "a б. x\n"},
      {"near miss a digit of another script", "a\n٣) x\n", "a ٣) x\n"},
      {"near miss a mark", "a\n§) x\n", "a §) x\n"},
      {"near miss 1.5", "a\n1.5 x\n", "a 1.5 x\n"},
      {"near miss 1.x", "a\n1.x\n", "a 1.x\n"},
      {"near miss ten digits", "a\n1234567890. x\n", "a 1234567890. x\n"},
      {"near miss (ten digits)", "a\n(1234567890) x\n", "a (1234567890) x\n"},
      {"near miss (a)", "a\n(a) x\n", "a (a) x\n"},
      {"near miss ()", "a\n() x\n", "a () x\n"},
      {"near miss -x", "a\n-x\n", "a -x\n"},
      {"near miss +x", "a\n+x\n", "a +x\n"},
      {"near miss bullet", "a\n•x\n", "a •x\n"},
      {"near miss 1. at the end", "page\n1.\n", "page 1.\n"},
      {"marker line joins the next", "- one\ntwo\n", "- one two\n"},
      {"form feed line is blank", "a\n\f\nb\n", "a\n\f\nb\n"},
      {"vertical tab indents", "a\n\vb\n", "a\n\vb\n"},
      {"form feed ends a line", "a\f\nb\n", "a\f b\n"},
      {"mixed line ends", "a\r\nb\nc\rd\r\n\r\ne\n", "a b c d\r\n\r\ne\n"},
      {"CR alone", "a\rb\r\rc", "a b\r\rc"},
      {"no final line end", "a\nb", "a b"},
      {"final marker without a line end", "a\n- ", "a\n- "},
      {"final rule without a line end", "a\n---", "a\n---"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF# Head\ntext\nmore\n",
       "\xEF\xBB\xBF# Head\ntext more\n"},
      {"UTF-8 byte-order mark alone on a line", "\xEF\xBB\xBF\nx\ny\n", "\xEF\xBB\xBF\nx y\n"},
      {"byte-order mark only at the start", "a\n\xEF\xBB\xBF# b\n", "a \xEF\xBB\xBF# b\n"},
      {"NUL passes through", std::string("a\0\nb", 4), std::string("a\0 b", 4)},
      {"more than 4096 blanks at a line's end", "a" + std::string(5000, ' ') + "\nb\n",
       "a" + std::string(904, ' ') + " b\n"},
      {"hyphen before more than 4096 blanks", "a-" + std::string(4097, '\t') + "\nb\n", "a-\t b\n"},
      {"rule of 4096", "a\n" + std::string(4096, '=') + "\nb\n",
       "a\n" + std::string(4096, '=') + "\nb\n"},
      {"rule of 4097 is text", "a\n" + std::string(4097, '=') + "\nb\n",
       "a " + std::string(4097, '=') + " b\n"},
      {"rule with more than 4096 blanks", "a\n===" + std::string(4097, ' ') + "\nb\n",
       "a ===" + std::string(1, ' ') + " b\n"},
      {"indented paragraph",
       "       The proc filesystem is a pseudo-filesystem which provides an\n       interface to "
       "kernel data structures.\n",
       "       The proc filesystem is a pseudo-filesystem which provides an interface to kernel "
       "data structures.\n"},
      {"hanging indent under a list item",
       "-   apt-get for retrieval of packages and information about them from\n    authenticated "
       "sources\n",
       "-   apt-get for retrieval of packages and information about them from authenticated "
       "sources\n"},
      {"hanging indent under a tag",
       "       -c        If the -c option is present, then commands are read\n                 "
       "from the first non-option argument.\n",
       "       -c        If the -c option is present, then commands are read from the first "
       "non-option argument.\n"},
      {"tag lines at one indent",
       "       -i        If the -i option is present, the shell is interactive.\n       -l     "
       "   Make bash act as if it had been invoked as a login shell.\n",
       "       -i        If the -i option is present, the shell is interactive.\n       -l     "
       "   Make bash act as if it had been invoked as a login shell.\n"},
      {"tag lines set off by a tab",
       "\t-a\tdo not ignore entries starting with . and list them all, too\n\t-A\tdo not list "
       "implied . and ..\n",
       "\t-a\tdo not ignore entries starting with . and list them all, too\n\t-A\tdo not list "
       "implied . and ..\n"},
      {"tag lines with long tags",
       "       --ignore-backups      do not list implied entries ending with ~\n       "
       "--ignore-missing      do not fail or report status for missing files\n",
       "       --ignore-backups      do not list implied entries ending with ~\n       "
       "--ignore-missing      do not fail or report status for missing files\n"},
      {"justified lines join",
       "       The proc filesystem is a  pseudo-filesystem  which provides  an\n       "
       "interface  to kernel data structures.\n",
       "       The proc filesystem is a  pseudo-filesystem  which provides  an interface  to "
       "kernel data structures.\n"},
      // A typesetter pads the gaps of a full line whatever its last word; code is not padded.
      {"a justified line that ends in ; joins, a full line of code keeps its end",
       "       A name that begins with 0x or 0X is read as a hexadecimal  value;\n"
       "       otherwise, one that begins with 0 is read as an octal value,  and\n"
       "       any other as a decimal  one;  a  name  that  it  cannot  read  is\n"
       "       reported with its line.\n"
       "\n"
       "       for (size_t i = 0; i < count; ++i) total += value[i] * weight[i];\n"
       "       return total;\n",
       "       A name that begins with 0x or 0X is read as a hexadecimal  value; otherwise, one "
       "that begins with 0 is read as an octal value,  and any other as a decimal  one;  a  name  "
       "that  it  cannot  read  is reported with its line.\n"
       "\n"
       "       for (size_t i = 0; i < count; ++i) total += value[i] * weight[i];\n"
       "       return total;\n"},
      {"a justified line that ends in [ joins",
       "       Strings and numbers are compared  by  the  commands  test  and  [\n"
       "       which read their words alike, and the second wants ] last.\n",
       "       Strings and numbers are compared  by  the  commands  test  and  [ which read their "
       "words alike, and the second wants ] last.\n"},
      {"a tag line joins a line whose text starts elsewhere",
       "       -c        If the -c option is present, then commands are read\n       from   "
       "the first non-option argument.\n",
       "       -c        If the -c option is present, then commands are read from   the first "
       "non-option argument.\n"},
      {"deeper indent that hangs from no word",
       "Install the dependencies in the folder where you cloned the sources:\n    npm install\n",
       "Install the dependencies in the folder where you cloned the sources:\n    npm install\n"},
      {"shallower indent",
       "              do not ignore entries starting with . and list them all\n       -A, "
       "--almost-all\n",
       "              do not ignore entries starting with . and list them all\n       -A, "
       "--almost-all\n"},
      {"indented short lines", "    const a = require('assert');\n    a.ok(true);\n",
       "    const a = require('assert');\n    a.ok(true);\n"},
      {"indented line ending as code",
       "    assert.strictEqual(err.message, message); assert.strictEqual(a, b);\n    "
       "assert.ok(x)\n",
       "    assert.strictEqual(err.message, message); assert.strictEqual(a, b);\n    "
       "assert.ok(x)\n"},
      {"indented comment",
       "    // Calls tracker.verify() and verifies if all tracker.calls() functions have\n    // "
       "been called exact times.\n",
       "    // Calls tracker.verify() and verifies if all tracker.calls() functions have\n    // "
       "been called exact times.\n"},
      {"after an indented comment",
       "    // Returns an array containing information on the calls of the function\n    "
       "console.log(tracker.report());\n",
       "    // Returns an array containing information on the calls of the function\n    "
       "console.log(tracker.report());\n"},
      {"after an indented prompt",
       "    $ unwrap-cli -p --output=joined.txt wrapped-at-seventy-two-columns.txt\n    and "
       "the text goes on\n",
       "    $ unwrap-cli -p --output=joined.txt wrapped-at-seventy-two-columns.txt\n    and "
       "the text goes on\n"},
      {"an unindented comment line joins",
       "// Returns an array containing information on the calls of the function\nand more\n",
       "// Returns an array containing information on the calls of the function and more\n"},
      {"indented preprocessor line",
       "    the configuration header is read before anything else of the sources,\n    #define "
       "NDEBUG 1\n",
       "    the configuration header is read before anything else of the sources,\n    #define "
       "NDEBUG 1\n"},
      {"indented prompt",
       "    the build folder holds everything that the build makes, and it goes\n    $ make "
       "install\n",
       "    the build folder holds everything that the build makes, and it goes\n    $ make "
       "install\n"},
      {"indented list item",
       "       the lines of an indented paragraph share its indent, and they join;\n       - a "
       "list item\n",
       "       the lines of an indented paragraph share its indent, and they join;\n       - a "
       "list item\n"},
      {"indented quote",
       "  a quotation of a mail that is long enough to reach the wrapped column\n  > quoted\n",
       "  a quotation of a mail that is long enough to reach the wrapped column\n  > quoted\n"},
      {"tab indent reaches column 8",
       "\tindented by a tab, this line is long enough to reach the column,\n        and eight "
       "spaces go on with it\n",
       "\tindented by a tab, this line is long enough to reach the column, and eight spaces go on "
       "with it\n"},
      {"a character is one column", "    Короткая строка по-русски, длинная в байтах\n    вторая\n",
       "    Короткая строка по-русски, длинная в байтах\n    вторая\n"},
      {"indented paragraph of Cyrillic",
       "    Строка на русском языке, которая достаточно длинна для ширины строки\n    вторая\n",
       "    Строка на русском языке, которая достаточно длинна для ширины строки вторая\n"},
      {"aligned columns",
       "       324   212   D4     \u00D4     LATIN CAPITAL LETTER O WITH CIRCUMFLEX\n       325   "
       "213   "
       "D5     \u00D5     LATIN CAPITAL LETTER O WITH TILDE\n       326   214   D6     \u00D6\n",
       "       324   212   D4     \u00D4     LATIN CAPITAL LETTER O WITH CIRCUMFLEX\n       325   "
       "213   "
       "D5     \u00D5     LATIN CAPITAL LETTER O WITH TILDE\n       326   214   D6     \u00D6\n"},
      {"aligned columns of tabs",
       "    name\tsize\tkind\t\tnote\n    alpha\t1\tfile\tok\n    and a line of text that is long "
       "enough to join the next\n    one\n",
       "    name\tsize\tkind\t\tnote\n    alpha\t1\tfile\tok\n    and a line of text that is long "
       "enough to join the next one\n"},
      {"an unindented line in columns keeps its end", "alpha   1   x\nbeta    22  y\n",
       "alpha   1   x\nbeta    22  y\n"},
      {"a plain table", "Name    Value\n----    -----\nalpha   1\nbeta    22\n",
       "Name    Value\n----    -----\nalpha   1\nbeta    22\n"},
      {"a table of two columns of tabs", "name\tsize\nalpha\t1\nb\tc\n",
       "name\tsize\nalpha\t1\nb\tc\n"},
      {"a table of Cyrillic", "имя     значение\nальфа   1\n", "имя     значение\nальфа   1\n"},
      {"columns that only one line has join", "alpha   1\nbeta 22\n", "alpha   1 beta 22\n"},
      {"gaps after a sentence's end are no columns", "One.  Two\nTen.  Six\n",
       "One.  Two Ten.  Six\n"},
      {"a gap past the first column joins",
       "a b c d e f g h i j k l m  n\na b c d e f g h i j k l m  n\n",
       "a b c d e f g h i j k l m  n a b c d e f g h i j k l m  n\n"},
      // Justified lines reach the width, and the next word would not have fitted.
      {"justified lines in columns join at the width",
       kRiver + "\nThe   old  mill  stood  by  the  river  where  the  road  turns  to\n"
                "and   now  went  ahead  up  the  steep  track  all  past  their  ox\nthe end.\n",
       kRiverJoined +
           "\nThe   old  mill  stood  by  the  river  where  the  road  turns  to and   now  "
           "went  ahead  up  the  steep  track  all  past  their  ox the end.\n"},
      {"a line in columns short of the width keeps its end",
       kRiver + "\nThe   old  mill  stood  by  the  river  where  the  road  turns\n"
                "and   now  went  ahead  up  the  steep  track  all  past  their  ox\nthe end.\n",
       kRiverJoined +
           "\nThe   old  mill  stood  by  the  river  where  the  road  turns\nand   now  "
           "went  ahead  up  the  steep  track  all  past  their  ox the end.\n"},
      {"justified lines join",
       "       This  is  free  software: you are free to change and redistribute\n       it.  "
       "There "
       "is NO WARRANTY, to the extent permitted by law.\n",
       "       This  is  free  software: you are free to change and redistribute it.  There is NO "
       "WARRANTY, to the extent permitted by law.\n"},
      {"an indented line past the width keeps its end",
       kRiver + "\n    total = compute(first_argument, second_argument); // the sum, kept apart\n"
                "    return total;\n",
       kRiverJoined +
           "\n    total = compute(first_argument, second_argument); // the sum, kept apart\n"
           "    return total;\n"},
      {"after an indented line that goes on with a backslash",
       kRiver + "\n    cc -o unwrap main.c paragraphs.c profile.c words.c encoding.c \\\n"
                "    -O2 -Wall\n",
       kRiverJoined + "\n    cc -o unwrap main.c paragraphs.c profile.c words.c encoding.c \\\n"
                      "    -O2 -Wall\n"},
      {"an indented C comment",
       kRiver + "\n    the pass holds a line end until the line after it shows\n"
                "    /* its start, so that a piece may end anywhere in a line\n"
                "       and the joins are as the whole text would have them */\n",
       kRiverJoined + "\n    the pass holds a line end until the line after it shows\n"
                      "    /* its start, so that a piece may end anywhere in a line\n"
                      "       and the joins are as the whole text would have them */\n"},
      {"parameters one a line under a call's bracket keep their ends",
       kRiver + "\n    result = unwrap_paragraphs(source_text, source_length, target,\n"
                "                               target_capacity, dehyphenate_words,\n"
                "                               piece_size_in_units);\n",
       kRiverJoined + "\n    result = unwrap_paragraphs(source_text, source_length, target,\n"
                      "                               target_capacity, dehyphenate_words,\n"
                      "                               piece_size_in_units);\n"},
      {"a justified line deep in that ends in a comma joins",
       kRiver + "\n                        the  lower road was under water from the mill,\n"
                "                        so that carts went round\n",
       kRiverJoined + "\n                        the  lower road was under water from the mill, "
                      "so that carts went round\n"},
      {"a quoted indented line past the width keeps its end",
       Quoted(kRiver) +
           "\n>     total = compute(first_argument, second_argument); // the sum, kept apart\n"
           ">     return total;\n",
       "> " + kRiverJoined +
           "\n>     total = compute(first_argument, second_argument); // the sum, kept apart\n"
           ">     return total;\n"},
      {"a justified line past the width joins",
       kRiver + "\n    the lower road was under water from the  mill to the bridge, so that carts\n"
                "    went round\n",
       kRiverJoined +
           "\n    the lower road was under water from the  mill to the bridge, so that carts went "
           "round\n"},
      {"an indented word past the width joins",
       kRiver + "\n    https://example.com/a/long/path/that/goes/on/past/the/width/of/the/text\n"
                "    and on\n",
       kRiverJoined +
           "\n    https://example.com/a/long/path/that/goes/on/past/the/width/of/the/text and "
           "on\n"},
      {"an unindented line past the width joins",
       kRiver + "\ntotal = compute(first_argument, second_argument); // the sum, kept apart\n"
                "return total;\n",
       kRiverJoined +
           "\ntotal = compute(first_argument, second_argument); // the sum, kept apart return "
           "total;\n"},
      {"a sentence end pads as it likes",
       "the first non-option argument command_string.   If there are\narguments after it\n",
       "the first non-option argument command_string.   If there are arguments after it\n"},
      {"the gap after a tag pads as it likes", "-c        If the -c  option is\npresent\n",
       "-c        If the -c  option is present\n"},
      {"table rows", "a\n| a | b |\n|---|---|\n| 1 | 2 |\nb\n",
       "a\n| a | b |\n|---|---|\n| 1 | 2 |\nb\n"},
      {"a table's rule of runs of - is a line of its own", "Name Value\n------- -------\nalpha 1\n",
       "Name Value\n------- -------\nalpha 1\n"},
      {"a table's rule of runs of = and tabs, indented", "a\n  ==\t====  ==\t\nb\n",
       "a\n  ==\t====  ==\t\nb\n"},
      {"a quoted table's rule", "> a\n> -- --\n> b\n", "> a\n> -- --\n> b\n"},
      {"a line that starts as a table's rule begins a line", "a\n-- -x\nb\n", "a\n-- -x b\n"},
      {"a signature", "Thanks for\nthe patch.\n-- \nA. Writer\nExample Corp.\n\nnext\nline\n",
       "Thanks for the patch.\n-- \nA. Writer\nExample Corp.\n\nnext line\n"},
      {"a quoted -- is no signature", "> a\n> -- \n> b\n> c\n", "> a --b c\n"},
      {"a signature holds eight lines", "-- \n" + Repeat("a\n", 8) + "b\nc\n",
       "-- \n" + Repeat("a\n", 8) + "b c\n"},
      {"a % of its own", "A saying\nof two lines.\n%\nAnother\none.\n  %\nend\n",
       "A saying of two lines.\n%\nAnother one.\n  %\nend\n"},
      {"% and more is text", "a\n%b\nc\n% \nd\n", "a %b c % d\n"},
      {"fenced code", "text\n```c\n#define A 1\nint a;\n\nint b;\n```\nmore\ntext\n",
       "text\n```c\n#define A 1\nint a;\n\nint b;\n```\nmore text\n"},
      {"fenced code of tildes, closed by a longer fence",
       "text\n~~~~\nx\ny\n```\nz\n~~~~~\nmore\ntext\n",
       "text\n~~~~\nx\ny\n```\nz\n~~~~~\nmore text\n"},
      {"an indented fence", "  ```\n  a\n  b\n  ```\nc\nd\n", "  ```\n  a\n  b\n  ```\nc d\n"},
      {"an unclosed fence holds to its bound", "```\n" + Repeat("a\nb\n", 500) + "c\nd\n",
       "```\n" + Repeat("a\nb\n", 499) + "a b c d\n"},
      {"two backticks are no fence", "a\n``b``\nc\n", "a ``b`` c\n"},
      {"a line indented less than the fence ends it",
       "-   item\n\n    ```toml\n    [a]\n    b = 1\n\nsome text\nmore\n",
       "-   item\n\n    ```toml\n    [a]\n    b = 1\n\nsome text more\n"},
      {"fenced code inside a quote",
       "> text\n> ```c\n> int a;\n>\n> int b;\n> ```\n> more\n> text\n",
       "> text\n> ```c\n> int a;\n>\n> int b;\n> ```\n> more text\n"},
      {"a quoted fence ends at another depth", "> ```\n> a\n> b\nc\nd\n> ```\n",
       "> ```\n> a\n> b\nc d\n> ```\n"},
      {"a directive is prose", "```{note}\nA note\nof two lines.\n```\n",
       "```{note} A note of two lines.\n```\n"},
      {"a fence of two words is text", "text\n```{admonition} Example To specify\nand two\nlines\n",
       "text\n```{admonition} Example To specify and two lines\n"},
      {"a diff between paragraphs",
       "The patch\nbelow.\n\n--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n one\n-two\n+deux\n three\n"
       "and then\nprose\n",
       "The patch below.\n\n--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n one\n-two\n+deux\n three\n"
       "and then prose\n"},
      {"git's header of a file",
       "diff --git a/x b/x\nnew file mode 100644\nindex 0000000..e69de29\n--- /dev/null\n+++ "
       "b/x\n@@ -0,0 +1,2 @@\n+a\n+b\nnext\nline\n",
       "diff --git a/x b/x\nnew file mode 100644\nindex 0000000..e69de29\n--- /dev/null\n+++ "
       "b/x\n@@ -0,0 +1,2 @@\n+a\n+b\nnext line\n"},
      {"a hunk's empty context line", "@@ -1,3 +1,3 @@\n a\n\n-b\n+c\nd\ne\n",
       "@@ -1,3 +1,3 @@\n a\n\n-b\n+c\nd e\n"},
      {"a hunk ends where its counts do", "@@ -2 +2 @@\n-a\n+b\n-c\n+d\n",
       "@@ -2 +2 @@\n-a\n+b\n-c +d\n"},
      {"a hunk's last line without a line end",
       "@@ -1 +1 @@\n-a\n+b\n\\ No newline at end of file\nx\ny\n",
       "@@ -1 +1 @@\n-a\n+b\n\\ No newline at end of file\nx y\n"},
      {"--- and +++ start a new line", "a\n--- b\nc\n+++ d\ne\n---x\n++ f\n",
       "a\n--- b c\n+++ d e ---x ++ f\n"},
      {"a hunk's header in a quote or past an indent is text",
       "> @@ -1 +1 @@\n> -a\n\nb\n  @@ -1 +1 @@\n-a\n",
       "> @@ -1 +1 @@ -a\n\nb\n  @@ -1 +1 @@ -a\n"},
      {"a line like a hunk's header is a line of its own", "@@ -1 x\na\nb\n", "@@ -1 x\na b\n"},
      {"a block of headers",
       "Files: *\nCopyright: 2020 A. Writer\n\t   B. Writer\nLicense: X\n\nprose\nhere\n",
       "Files: *\nCopyright: 2020 A. Writer\n\t   B. Writer\nLicense: X\n\nprose here\n"},
      // A copyright file's licence: its lines reach the text's width, and would join.
      {"a header and its folded lines",
       kRiver + "\nLicense: GPL-2+\n This program is free software; you can redistribute it "
                "and/or\n modify it under the terms of the GNU General Public License.\n .\n More."
                "\n",
       kRiverJoined + "\nLicense: GPL-2+\n This program is free software; you can redistribute "
                      "it and/or\n modify it under the terms of the GNU General Public License."
                      "\n .\n More.\n"},
      {"a mail's headers", "From: a@b.c\nTo: d@e.f\nSubject: a\n long one\n\nBody\ntext\n",
       "From: a@b.c\nTo: d@e.f\nSubject: a\n long one\n\nBody text\n"},
      {"a paragraph that starts Word: text joins", "Note: this is a\nsentence that goes on.\n",
       "Note: this is a sentence that goes on.\n"},
      {"a header inside a paragraph or after a heading joins",
       "Some text\nName: value\nmore\n\n# H\nA: b\nC: d\n",
       "Some text Name: value more\n\n# H\nA: b C: d\n"},
      {"a name with a blank, or no blank after the colon, is no header",
       "See http://x\nFrom: y\n\nMy name: a\nTo: b\n\nA:b\nC: d\n",
       "See http://x From: y\n\nMy name: a To: b\n\nA:b C: d\n"},
      {"short lines where the next word would have fitted keep their ends",
       kRiver + "\nRoses are red,\nViolets are blue,\n\nJane Doe\n12 Mill Lane\n",
       kRiverJoined + "\nRoses are red,\nViolets are blue,\n\nJane Doe\n12 Mill Lane\n"},
      {"a short line joins a next word too long to have fitted",
       kRiver + "\nTo use it, set\n--benchmark_enable_random_interleaving_of_each_run=true, and\n"
                "run it again.\n",
       kRiverJoined +
           "\nTo use it, set --benchmark_enable_random_interleaving_of_each_run=true, and run it "
           "again.\n"},
      // As a PDF copy has it: no empty line between paragraphs.
      {"a line that ends a sentence before seven tenths of the width keeps its end",
       kRiver.substr(0, kRiver.find("where")) +
           "where the lane is narrow and high.\nThe carts came back at night.\n",
       kRiverJoined.substr(0, kRiverJoined.find("where")) +
           "where the lane is narrow and high.\nThe carts came back at night.\n"},
      // A PDF's text: no empty line between paragraphs, and a page's end in a form feed.
      {"in a PDF's text a line that ends a sentence before a capital ends its paragraph",
       "The river had risen in the night, and by morning the lower road was\n"
       "under water from the mill to the bridge and the fields beyond them.\n"
       "The carts which came in from the farms each market day had to go\n"
       "round by the hill, where the lane is narrow and the hedges are high.\n"
       "So the market was late that week.\n\n\f",
       "The river had risen in the night, and by morning the lower road was under water from the "
       "mill to the bridge and the fields beyond them.\nThe carts which came in from the farms "
       "each market day had to go round by the hill, where the lane is narrow and the hedges are "
       "high.\nSo the market was late that week.\n\n\f"},
      {"in a PDF's text a sentence ends before closing marks, and the next starts with a capital "
       "of any script",
       "The river had risen in the night (and by morning the lower road was\n"
       "under water from the mill to the bridge and the fields beyond them.)\n"
       "\u00C9t\u00E9 came late that year, and the carts which came in from the\n"
       "farms each market day had to go round by the hill, as they \u2018said.\u2019\n"
       "\u042F knew the lane, which is narrow and where the hedges are high?\"\n"
       "The market was late that week.\n\n\f",
       "The river had risen in the night (and by morning the lower road was under water from the "
       "mill to the bridge and the fields beyond them.)\n\u00C9t\u00E9 came late that year, "
       "and the carts which came in from the farms each market day had to go round by the hill, "
       "as they \u2018said.\u2019\n\u042F knew the lane, which is narrow and where the hedges "
       "are high?\"\nThe market was late that week.\n\n\f"},
      {"in a PDF's text a stop before a small letter, or a comma before a capital, joins",
       "The river had risen in the night, and by morning the lower road, e.g.\n"
       "the one from the mill to the bridge and the fields beyond, was under water,\n"
       "The carts which came in from the farms each market day had to go\n"
       "round by the hill, where the lane is narrow and the hedges are high.\n"
       "So the market was late that week.\n\n\f",
       "The river had risen in the night, and by morning the lower road, e.g. the one from the "
       "mill to the bridge and the fields beyond, was under water, The carts which came in from "
       "the farms each market day had to go round by the hill, where the lane is narrow and the "
       "hedges are high.\nSo the market was late that week.\n\n\f"},
      // A page ends in an empty line and a form feed, inside a paragraph or after it.
      {"in a PDF's text a page's end inside a paragraph joins, and one after a paragraph stays",
       "The river had risen in the night, and by morning the lower road was\n"
       "under water from the mill to the bridge and the fields beyond them,\n\n"
       "\fand the carts which came in from the farms each market day had to\n"
       "go round by the hill, where the lane is narrow and the hedges high.\n\n"
       "\fSo the market was late that week.\n\n\f",
       "The river had risen in the night, and by morning the lower road was under water from the "
       "mill to the bridge and the fields beyond them, and the carts which came in from the farms "
       "each market day had to go round by the hill, where the lane is narrow and the hedges "
       "high.\n\n\fSo the market was late that week.\n\n\f"},
      // Its width is that of a printed line: a line of two takes no part in it.
      {"in a PDF's text whose lines hold two printed lines now and then, a full line joins",
       GluedPdfParagraph().first, GluedPdfParagraph().second},
      // Its empty lines part the paragraphs: a sentence that ends a line ends no paragraph.
      {"a sentence end inside a paragraph of a text with empty lines joins",
       "The river had risen in the night, and by morning the lower road was\n"
       "under water from the mill to the bridge and the fields beyond them.\n"
       "The carts which came in from the farms each market day had to go\n"
       "round by the hill, where the lane is narrow and the hedges are high.\n\n"
       "The market was late that week, as it had been the week before it.\n"
       "The farmers said that the water would go down by the next morning.\n\n\f",
       "The river had risen in the night, and by morning the lower road was under water from the "
       "mill to the bridge and the fields beyond them. The carts which came in from the farms "
       "each market day had to go round by the hill, where the lane is narrow and the hedges are "
       "high.\n\nThe market was late that week, as it had been the week before it. The farmers "
       "said that the water would go down by the next morning.\n\n\f"},
      {"in a text with empty lines an empty line before a form feed stays",
       kRiver + "\n" + kRiver + "\n\f" + kRiver + "\n" + kRiver,
       kRiverJoined + "\n" + kRiverJoined + "\n\f" + kRiverJoined + "\n" + kRiverJoined},
      {"a short line that ends in a broken word joins", kRiver + "\nA con-\nversation.\n",
       kRiverJoined + "\nA con-versation.\n"},
      {"a greedy text's lines that the next word would have fitted after keep their ends",
       kSettingsParagraph + "\n" + kSettingsList +
           "\nA con-\nversation.\n> A quote of\n> two lines.\n",
       kSettingsJoined + "\n" + kSettingsList + "\nA con-versation.\n> A quote of two lines.\n"},
      // The number did not fit after "RFC", so the wrapper carried it down; "1." would have
      // fitted after the line before it, and "2." follows an item of its own.
      {"in a greedy text a number that the next word would not have fitted after joins",
       kSettingsParagraph + "\n" + kSettingsList + "\n" + kCarriedNumbers,
       kSettingsJoined + "\n" + kSettingsList + "\n" + kCarriedNumbersJoined},
      {"a text whose lines end a little short of the width, as a balancing wrapper's do, joins",
       kBalanced, kBalancedJoined},
      // A quote's lines are as long as its writer made them, whatever the text around them.
      {"quoted short lines join within their depth in a text with a width",
       kRiver + "\n> Roses are red,\n> violets are blue.\n",
       kRiverJoined + "\n> Roses are red, violets are blue.\n"},
      // Inside a quote the rules of indents and widths hold on the text past the marks, measured
      // by the width of the quote's own lines.
      {"an indented paragraph inside a quote joins keeping its indent",
       Quote(kRiver + "\n", "> ") + Quote(kRiver, ">   "),
       Quote(kRiverJoined + "\n", "> ") + Quote(kRiverJoined, ">   ")},
      {"a hanging indent under a quoted list item joins",
       Quote(kRiver + "\n- The river had risen in the night, and by morning the lower road\n"
                      "  was under water from the mill to the bridge, so that the carts\n"
                      "  came in.\n",
             "> > "),
       Quote(kRiverJoined + "\n- The river had risen in the night, and by morning the lower road "
                            "was under water from the mill to the bridge, so that the carts came "
                            "in.\n",
             "> > ")},
      {"short lines inside a quote keep their ends by the quote's width",
       Quote(kRiver + "\nRoses are red,\nviolets are blue.\n", ">> "),
       Quote(kRiverJoined + "\nRoses are red,\nviolets are blue.\n", ">> ")},
      // Past half of the quote's 67 columns, short of half of the lines' 83 with their marks.
      {"a quote's width is its own, past its marks",
       Quote(kRiver + "\nthe carts came back by the lower road,\nand the mill.\n",
             "> > > > > > > > "),
       Quote(kRiverJoined + "\nthe carts came back by the lower road, and the mill.\n",
             "> > > > > > > > ")},
      {"tag lines inside a quote stay apart",
       Quote(kRiver + "\n  -a, --all      do not ignore the entries that start with a dot or\n"
                      "  -A, --almost   do not list the entries . and .. of each folder\n",
             "> "),
       Quote(kRiverJoined +
                 "\n  -a, --all      do not ignore the entries that start with a dot or\n"
                 "  -A, --almost   do not list the entries . and .. of each folder\n",
             "> ")},
      {"long lines", Repeat("word ", 3000) + "\n" + Repeat("more ", 3000) + "\n",
       Repeat("word ", 3000) + Repeat("more ", 3000) + "\n"},
  };
  // A reference is enough here, because the static table lives until the program ends.
  return cases;
}

// Has no state of its own. It binds the table to the two TEST_P bodies below, so each row is run
// once as bytes and once as UTF-16, under separate test names.
class ParagraphCases : public testing::TestWithParam<Case> {};

// GoogleTest takes only letters, digits and underscores in a parameter's name, and no name twice.
// The row names are free text, so this makes them fit for use in a filter.
INSTANTIATE_TEST_SUITE_P(Rules, ParagraphCases, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             // The cast matters because std::isalnum is undefined for a negative
                             // value other than EOF, which a byte of a UTF-8 name would be where
                             // char is signed. Bytes that are not letters or digits become
                             // underscores one by one.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           // The index keeps names apart that the replacement made equal: "marker
                           // -" and "marker *" both become "marker__", and only the number behind
                           // them differs.
                           return name + "_" + std::to_string(info.index);
                         });

// A row's profile, as though the row were part of a text with a width: a few short lines of
// their own would join nothing (TextProfile::unwrapped), and hide the rule that the row shows.
TextProfile RowProfile(const std::string& text, Encoding encoding, bool dehyphenate) {
  // The profile is measured on the row's own text, and the flag goes into it. A profile made for
  // one setting of `dehyphenate` is thus not reused for the other; a caller that changes the flag
  // makes a new one.
  TextProfile profile = test::ProfileOfText(text, encoding, dehyphenate);
  // Cleared after measuring, so that the width and the other measured values stay as the text gave
  // them. If it were left set, a row of two short lines such as "a\nb\n" could keep its line ends
  // for a reason that has nothing to do with the row.
  profile.unwrapped = false;
  return profile;
}

// The expected text is compared with the oracle and with the pass separately. The random tests
// further down compare those two with each other alone, which shows nothing where both go wrong in
// the same way; the written rows are what ties the oracle to the rules.
TEST_P(ParagraphCases, OracleAndPassGiveTheRule) {
  const Case& c = GetParam();
  const TextProfile profile = RowProfile(c.in, Encoding::kBytes, c.dehyphenate);
  // Checked first and with EXPECT, so a failing row shows at once whether the oracle, the pass or
  // both differ from the written text.
  EXPECT_EQ(ParagraphOracle(c.in, Encoding::kBytes, c.dehyphenate, true), c.out);
  EXPECT_EQ(StreamParagraphs(c.in, Encoding::kBytes, c.dehyphenate, true, &profile), c.out);
  // One byte at a time splits every line end, marker and character.
  EXPECT_EQ(StreamParagraphs(
                c.in, Encoding::kBytes, c.dehyphenate, [] { return 1; }, true, &profile),
            c.out);
  // --dehyphenate changes nothing but a hyphen after a letter and a typesetter's hyphen.
  if (!c.dehyphenate && c.in.find('-') == std::string::npos &&
      c.in.find("\u2010") == std::string::npos) {
    // A new profile for the other setting, since `profile` was measured with the flag off. The row
    // "soft hyphen" comes this way: its hyphen is U+00AD and not one of the two searched for, so
    // it must give "hyphenation" with the flag as it does without. Rows with "-" or U+2010 are
    // left out, as their result may change with it.
    const TextProfile words = RowProfile(c.in, Encoding::kBytes, true);
    EXPECT_EQ(StreamParagraphs(c.in, Encoding::kBytes, true, true, &words), c.out);
  }
}

// UTF-8 transcoded to UTF-16 code units in the given byte order, without a byte-order mark;
// nothing where it is not well-formed.
std::optional<std::string> Utf8ToUtf16(const std::string& utf8, bool big_endian) {
  std::vector<uint32_t> bytes(utf8.begin(), utf8.end());
  // Where char is signed, the byte C3 was widened to FFFFFFC3. The mask brings it back to C3, the
  // value that the decoder has to see.
  for (uint32_t& b : bytes) b &= 0xFF;
  // Collected as units first and turned into bytes at the very end, so the byte order matters in a
  // single place.
  std::u16string units;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    // Set anew for each character, so that a failure at this place cannot be hidden by the
    // character found before it.
    char32_t c = kNoChar;
    // Tries one byte, then two, up to the four that UTF-8 allows, and leaves n at the length that
    // fitted: 中 is E4 B8 AD, so lengths 1 and 2 give kNoChar and length 3 gives U+4E2D. The second
    // condition keeps the window inside the text when a character is cut off at its end.
    for (; n <= 4 && i + n <= bytes.size(); ++n) {
      c = test::paragraph_oracle::Utf8Char(bytes, i, i + n);
      if (c != kNoChar) break;
    }
    // No length fitted, so the whole text is given up and not just this byte. An empty text is no
    // failure: it passes the loop by and gives an empty string, which is a value and not nullopt.
    if (c == kNoChar) return std::nullopt;
    // A character above U+FFFF takes two units here: U+20000 becomes D840 DC00.
    test::AppendUtf16(units, c);
    // Relies on the break above, which leaves the loop before n is raised once more. In "ß1" the
    // first step is 2 bytes and the second is 1.
    i += n;
  }
  return test::UnitBytes(units, big_endian);
}

// Runs the rows of the byte test again with the texts transcoded, so one table states the rules
// for both widths. What is expected is the transcoded `out`, and the rules must give it whichever
// byte of a unit comes first.
TEST_P(ParagraphCases, SameRulesOnUtf16Units) {
  const Case& c = GetParam();
  // Characters outside the basic plane are two surrogates there, which are never CJK; a UTF-8
  // mark would be a character after the mark of the UTF-16 text.
  if (!Utf8ToUtf16(c.in, false) || c.in.find('\xF0') != std::string::npos ||
      c.in.rfind("\xEF\xBB\xBF", 0) == 0) {
    // Ends the test for this row and reports it as skipped. A row like "8-bit bytes pass through"
    // has no UTF-16 form at all, and the checks below would have nothing to compare.
    GTEST_SKIP();
  }
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "UTF-16BE" : "UTF-16LE");
    const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    // U+FEFF in the text's own byte order. It stands before the input and before the expected
    // text, as the pass must hand it on unchanged and still see the first line as starting right
    // after it.
    const std::string mark = test::UnitBytes(u"\uFEFF", big_endian);
    const std::optional<std::string> in = Utf8ToUtf16(c.in, big_endian);
    const std::optional<std::string> out = Utf8ToUtf16(c.out, big_endian);
    // `in` was found to be convertible above, but `out` was not looked at. An assertion is needed
    // because the lines below read both through `*`, which is undefined for an optional without a
    // value.
    ASSERT_TRUE(in && out);
    // Measured with the mark in front, since that is the text which the pass is given.
    const TextProfile profile = RowProfile(mark + *in, encoding, c.dehyphenate);
    EXPECT_EQ(ParagraphOracle(mark + *in, encoding, c.dehyphenate, true), mark + *out);
    EXPECT_EQ(StreamParagraphs(mark + *in, encoding, c.dehyphenate, true, &profile), mark + *out);
    // One byte is half a unit here, so each unit reaches the pass in two pieces, on top of the
    // cuts inside CR LF pairs and markers that the byte rows have.
    EXPECT_EQ(StreamParagraphs(
                  mark + *in, encoding, c.dehyphenate, [] { return 1; }, true, &profile),
              mark + *out);
  }
}

// Holds what the table cannot say, because its rows must mean the same in both widths: a text with
// half a unit at its end, and characters that take two units. The texts are written as UTF-8 and
// transcoded for each byte order.
TEST(Paragraphs, Utf16Only) {
  struct Utf16Case {
    const char* name;
    std::string in;  // UTF-8 here, written as UTF-16 after a byte-order mark
    // Put behind the transcoded input and behind the expected text alike, so it has to come out
    // last and unchanged. Empty means that the text ends on a whole unit. With 0x0A it has the
    // value of a line feed, yet as half a unit it ends no line.
    std::string odd_byte;
    std::string out;
  };
  // The surrogate row is the counterpart of "CJK outside the basic plane" in the table: as bytes
  // the same two lines join without a blank, while here a blank is put between them.
  const Utf16Case cases[] = {
      {"an odd last byte stays", "a\nb\n", "\x7F", "a b\n"},
      {"an odd byte after a held line end", "a\n", "\x0A", "a\n"},
      {"surrogates are never CJK", "\xF0\xA0\x80\x80\n中\n", "", "\xF0\xA0\x80\x80 中\n"},
      {"soft hyphen is one unit", "hy\xC2\xAD\nphen\n", "", "hyphen\n"},
      {"a CR LF of units", "a\r\nb\r\n\r\nc", "", "a b\r\n\r\nc"},
  };
  for (const Utf16Case& c : cases) {
    for (const bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (big_endian ? ", UTF-16BE" : ", UTF-16LE"));
      const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      const std::string mark = test::UnitBytes(u"\uFEFF", big_endian);
      // value() throws if a text is not well-formed UTF-8, so a mistyped row fails loudly and is
      // not skipped.
      const std::string in = mark + Utf8ToUtf16(c.in, big_endian).value() + c.odd_byte;
      const std::string out = mark + Utf8ToUtf16(c.out, big_endian).value() + c.odd_byte;
      EXPECT_EQ(ParagraphOracle(in, encoding, false), out);
      EXPECT_EQ(StreamParagraphs(in, encoding, false), out);
      // In pieces of one byte the pass sees the odd byte as it would see the first half of a unit
      // still to come. It can tell that no second half follows only when the text ends.
      EXPECT_EQ(StreamParagraphs(in, encoding, false, [] { return 1; }), out);
    }
  }
}

// Pieces of the rules' neighbourhoods, put together at random: indents, and a word long enough
// that a few reach the column of wrapped lines.
const std::vector<std::string>& ByteTokens() {
  // A token listed twice is drawn twice as often, as with "-", "\n" and "\r\n". Pieces of
  // characters are here on purpose: "\xC3" followed by "\x80" makes a letter, and on its own is a
  // stray byte. Tokens that begin with "\n" place a signature, a diff line or a header at a line's
  // start, which single tokens would seldom do. The NUL is built by count because the literal "\0"
  // would convert to an empty string.
  static const std::vector<std::string> tokens = {"a",
                                                  "b",
                                                  "word",
                                                  "-",
                                                  "-",
                                                  " ",
                                                  "\t",
                                                  "\v",
                                                  "\f",
                                                  "\r",
                                                  "\n",
                                                  "\n",
                                                  "\r\n",
                                                  "\r\n",
                                                  ">",
                                                  "=",
                                                  "===",
                                                  "#",
                                                  "# ",
                                                  "######",
                                                  "*",
                                                  "+",
                                                  "1",
                                                  "12",
                                                  "123456789",
                                                  ")",
                                                  ".",
                                                  "(",
                                                  "A",
                                                  "x)",
                                                  "\xC2\xAD",
                                                  "\xC2",
                                                  "\xE2\x80\xA2",
                                                  "\xE2\x80\x90",
                                                  "\xE2\x80\x94",
                                                  "中",
                                                  "한",
                                                  "ß",
                                                  "я",
                                                  "Я",
                                                  "\xC3",
                                                  "\xFF",
                                                  "\x80",
                                                  "\xEF\xBB\xBF",
                                                  "\xF0\xA0\x80\x80",
                                                  std::string(1, '\0'),
                                                  "    ",
                                                  "        ",
                                                  " \t",
                                                  std::string(28, 'w'),
                                                  "//",
                                                  "/*",
                                                  "\\",
                                                  "$ ",
                                                  ";",
                                                  "{",
                                                  "  ",
                                                  "   ",
                                                  "|",
                                                  "```",
                                                  "~~~",
                                                  "`",
                                                  "%",
                                                  "--",
                                                  "\n-- \n",
                                                  "\n@@ -1 +1 @@\n",
                                                  "\n@@ -1,2 +1,3 @@",
                                                  "\n+",
                                                  "\n ",
                                                  "\\",
                                                  "--- ",
                                                  "+++ ",
                                                  "\ndiff --git ",
                                                  "\nA: b",
                                                  ": "};
  return tokens;
}

// `tokens` counts draws and not bytes, and zero gives an empty text. The result need not be
// well-formed UTF-8, so it is for tests of the byte encoding and not for those that call value()
// on its transcoding.
std::string RandomBytes(std::mt19937& random, size_t tokens) {
  const std::vector<std::string>& pieces = ByteTokens();
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  // One draw in 500 gives a run of blanks and one a run of "=", so even a text of the longest size
  // seldom has more than one. Such a run is thousands of characters long, and more of them would
  // drown the short tokens.
  std::uniform_int_distribution<int> rare(0, 499);
  std::string text;
  for (size_t i = 0; i < tokens; ++i) {
    const int r = rare(random);
    // Now and then a run past a bound of the pass.
    if (r == 0) {
      // Runs from two below the bound to two above it, so lengths just under, at and just over it
      // come up. Blanks and tabs are used by turns at random, as both count as trailing blanks.
      text += std::string(kMaxTrailingBlanks - 2 + random() % 5, random() % 2 ? ' ' : '\t');
    } else if (r == 1) {
      // The same spread around the bound for a rule: at the bound it is still a rule and one
      // character more makes it text, as the rows "rule of 4096" and "rule of 4097 is text" show.
      text += std::string(kMaxRuleLength - 2 + random() % 5, '=');
    } else {
      text += pieces[pick(random)];
    }
  }
  return text;
}

// `units` does not count the byte-order mark or the odd byte that may be added, so a text of zero
// units can still have up to three bytes.
std::string RandomUtf16(std::mt19937& random, size_t units, bool big_endian) {
  // 0x0D00 and 0x0A00 are CR and LF with their bytes swapped: in little-endian order 0x0A00 is the
  // bytes 00 0A, and a pass that looked at bytes instead of units would see a line end. 0xD800 and
  // 0xDC00 come singly or, by chance, as a pair.
  const char16_t alphabet[] = {u'a',   u'b',   u'-',   u'-',   u' ',   u'\t', u'\v', u'\f',
                               u'\r',  u'\n',  u'\n',  u'>',   u'=',   u'#',  u'*',  u'+',
                               u'1',   u')',   u'.',   u'(',   u'A',   u'|',  u'`',  u'~',
                               0xAD,   0x2010, 0x2022, 0x4E2D, 0xD55C, 0xDF,  0x44F, 0x42F,
                               0xD800, 0xDC00, 0xFEFF, 0x0D00, 0x0A00};
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  std::u16string text;
  // About one text in four goes without the mark. The encoding is handed to the pass by the
  // caller, so these texts are still read as UTF-16.
  if (random() % 4 != 0) text += u'\uFEFF';
  for (size_t i = 0; i < units; ++i) text += alphabet[pick(random)];
  std::string bytes = test::UnitBytes(text, big_endian);
  // About one text in three ends in half a unit of random value, which the pass has to carry
  // through behind the last whole one.
  if (random() % 3 == 0) bytes += static_cast<char>(random());
  return bytes;
}

// A random text of round `round`: in bytes, or every fourth in UTF-16 of either order.
std::string RandomText(std::mt19937& random, int round, Encoding& encoding) {
  // `encoding` is an output and is set on both ways out, so callers may leave it uninitialised.
  // Rounds 0, 1 and 2 of every four give bytes.
  if (round % 4 != 3) {
    encoding = Encoding::kBytes;
    return RandomBytes(random, random() % 300);
  }
  // Of eight rounds, number 3 is little-endian and number 7 is big-endian.
  encoding = round % 8 == 3 ? Encoding::kUtf16Le : Encoding::kUtf16Be;
  return RandomUtf16(random, random() % 400, encoding == Encoding::kUtf16Be);
}

// The seed is fixed, so a failure comes back on the next run. Texts and cuts are drawn from the
// same generator, which runs on from round to round: a failing round can be reached again only by
// running those before it, and one more draw anywhere changes the texts that follow.
TEST(Paragraphs, PassMatchesTheOracleOnRandomTextsInRandomPieces) {
  std::mt19937 random(20261224);
  for (int round = 0; round < 3000; ++round) {
    const bool dehyphenate = round % 2 != 0;
    // Pieces of at most 3 bytes cut inside markers, characters and line ends; 17 cuts inside words
    // and lines; 5000 gives many texts whole. Round 7, for example, is UTF-16BE with dehyphenation
    // on and pieces of at most 17.
    const size_t largest = round % 3 == 0 ? 3 : round % 3 == 1 ? 17 : 5000;
    Encoding encoding;
    const std::string text = RandomText(random, round, encoding);
    // ASSERT ends the test at the first difference, so the output shows one failing text and not
    // thousands. The text is cut to 200 bytes in the message, and the round number is what leads
    // back to the whole of it.
    ASSERT_EQ(test::StreamParagraphsInPieces(text, encoding, dehyphenate, random, largest),
              ParagraphOracle(text, encoding, dehyphenate))
        << "round " << round << ": " << testing::PrintToString(text.substr(0, 200));
  }
}

// Lines as a man page sets its options and tables: a tag, a run of blanks, text that reaches
// the column of wrapped lines or not, at one indent or another.
std::string RandomTagLines(std::mt19937& random) {
  // The indent of seven blanks is there twice, so neighbouring lines often share one, which is
  // where the rules for tag lines and for wrapped text have to be told apart. The tab reaches
  // column 8, one past the seven blanks.
  const char* const indents[] = {"       ", "       ", "\t", "  ", "              "};
  // "ж" is two bytes and "中" three, so a column counted in bytes would be off by one or two on
  // these lines.
  const char* const tags[] = {"-i", "--ignore-backups", "-A,", "OSTYPE", "ж", "中", "324", "a"};
  // A single blank does not set a tag off from its text, while two or more, or a tab, may. Each
  // gap ends in a blank or a tab, on which the cut at the line's end below relies.
  const char* const gaps[] = {" ", "  ", "   ", "      ", "\t", " \t", "\v  "};
  const char* const words[] = {"the", "option", "is", "present,", "á", "-", "x)", "  ", "   "};
  const char* const ends[] = {"\n", "\n", "\r\n", "\r", "\n\n"};
  // Takes an array of any length by reference, so std::size sees its real size. Each call draws
  // one number from the generator.
  const auto pick = [&](const auto& from) { return std::string(from[random() % std::size(from)]); };
  std::string text;
  const size_t lines = 2 + random() % 10;
  for (size_t i = 0; i < lines; ++i) {
    std::string line = pick(indents) + pick(tags) + pick(gaps);
    // From 20 to 79 bytes, so some lines reach the column of wrapped text and others stay short. A
    // line whose indent, tag and gap are already that long gets no words.
    const size_t length = 20 + random() % 60;
    while (line.size() < length) line += pick(words) + " ";
    // Half of the lines lose their last byte. That byte is a blank or a tab, from a word or from
    // the gap, so no character is cut in two and the text stays well-formed UTF-8. The result is
    // lines with and without a trailing blank.
    text += line.substr(0, line.size() - random() % 2) + pick(ends);
  }
  return text;
}

// The pass in pieces of round `round`'s size, on `text` as UTF-8 and as UTF-16 of the round's
// byte order, gives the oracle's bytes.
void PassMatchesTheOracleOnBoth(const std::string& text, int round, bool dehyphenate,
                                std::mt19937& random) {
  // `text` must be well-formed UTF-8, or value() throws. The function returns void because the
  // ASSERT macros leave it with a plain return; that does not stop the calling test, so callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE.
  const bool big_endian = round % 2 != 0;
  const std::string utf16 =
      test::UnitBytes(u"\uFEFF", big_endian) + Utf8ToUtf16(text, big_endian).value();
  const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
  // The order of the pairs comes from two remainders: over six rounds, both byte orders meet all
  // three piece sizes.
  const size_t largest = round % 3 == 0 ? 3 : round % 3 == 1 ? 17 : 5000;
  // The byte form is compared first and the UTF-16 form draws its cuts afterwards from the same
  // generator, so the two forms of one text are cut at different places.
  ASSERT_EQ(test::StreamParagraphsInPieces(text, Encoding::kBytes, dehyphenate, random, largest),
            ParagraphOracle(text, Encoding::kBytes, dehyphenate))
      << "round " << round << ": " << testing::PrintToString(text);
  // Compared with the oracle's own result on the UTF-16 text and not with the byte result
  // transcoded, since the rules differ in places: surrogates are not taken for CJK characters.
  ASSERT_EQ(test::StreamParagraphsInPieces(utf16, encoding, dehyphenate, random, largest),
            ParagraphOracle(utf16, encoding, dehyphenate))
      << "round " << round << ": " << testing::PrintToString(text);
}

TEST(Paragraphs, PassMatchesTheOracleOnTagLinesInRandomPieces) {
  std::mt19937 random(756);
  for (int round = 0; round < 2000; ++round) {
    // Without the wrapper a failed comparison would end the helper alone, and the loop would go on
    // and report the remaining rounds too.
    ASSERT_NO_FATAL_FAILURE(
        PassMatchesTheOracleOnBoth(RandomTagLines(random), round, false, random));
  }
}

// Quoted mail: lines of one depth or another, each wrapped near a width or short, indented past
// the marks or not, list items, code, a quote's empty lines, and the reply's own lines.
std::string RandomQuotedMail(std::mt19937& random) {
  // The empty entry gives the reply's own lines. ">> " and "> > " have the same depth written in
  // two ways, and ">" and ">\t" leave out the usual blank or replace it.
  const char* const marks[] = {"> ", "> ", "> > ", ">> ", ">", ">\t", "> > > ", ""};
  const char* const indents[] = {"", "", "", "  ", "    ", "\t", "   "};
  // Drawn behind the indent, so an indented "- " or "$ " comes up as well as one right after the
  // marks. The empty starts are there three times to keep plain prose frequent.
  const char* const starts[] = {"", "", "", "- ", "1. ", "// ", "-a   ", "$ "};
  const char* const words[] = {"the",    "river", "had", "risen,", "in",     "á",     "中", "well-",
                               "night.", "x)",    "  ",  "mill",   "bridge", "carts", "-",  ";"};
  const char* const ends[] = {"\n", "\n", "\n", "\r\n", "\n\n"};
  const auto pick = [&](const auto& from) { return std::string(from[random() % std::size(from)]); };
  std::string text;
  const size_t lines = 2 + random() % 24;
  // Kept from line to line, so that runs of lines share their marks and have a chance to join. If
  // the marks were drawn anew for each line, most neighbours would differ in depth and few would.
  std::string quote = pick(marks);
  for (size_t i = 0; i < lines; ++i) {
    if (random() % 5 == 0) quote = pick(marks);
    // About one line in nine is a quote's empty line: "> > " is written as "> >". For the reply's
    // own lines the marks are empty, the search gives npos, and the line comes out as its line end
    // alone.
    if (random() % 9 == 0) {
      text += quote.substr(0, quote.find_last_not_of(" \t") + 1) + pick(ends);
      continue;
    }
    std::string line = quote + pick(indents) + pick(starts);
    // Counted past the marks: one line in three gets 10 to 49 bytes and the others 55 to 79. With
    // the marks added in, a line deep in a quote has as much text as one without marks, so the
    // lengths still cluster near one width.
    const size_t length =
        quote.size() + (random() % 3 == 0 ? 10 + random() % 40 : 55 + random() % 25);
    while (line.size() < length) line += pick(words) + " ";
    // The cut takes a blank and never part of a character. Marks aside, indent and start come to
    // at most 4 + 5 = 9 bytes, less than the least length of 10, so at least one word and its
    // blank were added.
    text += line.substr(0, line.size() - random() % 2) + pick(ends);
  }
  return text;
}

// Rounds that divide by three run with dehyphenation, which brings in the word "well-" at a line's
// end and what follows it.
TEST(Paragraphs, PassMatchesTheOracleOnQuotedMailInRandomPieces) {
  std::mt19937 random(4242);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = RandomQuotedMail(random);
    ASSERT_NO_FATAL_FAILURE(PassMatchesTheOracleOnBoth(text, round, round % 3 == 0, random));
  }
}

// Diffs as diff -u and git diff write them, between lines of prose: headers, hunks whose counts
// are right or not, empty context lines, and what a mail's quote or an indent makes of them;
// and blocks of headers ("Name: value" and their folded lines) among them.
std::string RandomDiff(std::mt19937& random) {
  // Lines are drawn one by one and not as whole diffs, so a hunk's counts may be met, fallen short
  // of or exceeded by what follows. "@@ -1" is cut short, and "- a list item", "+ another" and "--
  // " read as removed or added lines inside a hunk and as list items or a signature outside one.
  const char* const lines[] = {"diff --git a/x b/x",
                               "index 83db48f..bf269f4 100644",
                               "--- a/x",
                               "+++ b/x",
                               "--- x\t2024-01-01",
                               "@@ -1,3 +1,3 @@",
                               "@@ -7 +7,2 @@ int main()",
                               "@@ -1,2 +1 @@",
                               "@@ -1",
                               " context line of the file",
                               "-the old line",
                               "+the new line",
                               "-",
                               "+",
                               " ",
                               "",
                               "",
                               "\\ No newline at end of file",
                               "prose that goes on",
                               "- a list item",
                               "+ another",
                               "> -quoted",
                               "  indented",
                               "-- ",
                               "```",
                               "ß and 中",
                               "From: a@b.c",
                               "Subject: a word",
                               "   folded",
                               "\tfolded",
                               "Note:x",
                               "Name: ",
                               "a: b c",
                               "> ```",
                               "> ```c",
                               ">> ~~~",
                               "> > ```",
                               ">    ```",
                               "> code();",
                               "> a quoted line of text",
                               ">"};
  // An end of "\r" followed by an empty line that ends in "\n" makes one CR LF, so two drawn lines
  // may turn into a single line end.
  const char* const ends[] = {"\n", "\n", "\r\n", "\r"};
  std::string text;
  // From 2 to 41 lines, enough for several headers and hunks in one text.
  const size_t n = 2 + random() % 40;
  for (size_t i = 0; i < n; ++i) {
    text += std::string(lines[random() % std::size(lines)]) + ends[random() % std::size(ends)];
  }
  return text;
}

// Prose, quotes, fences and headers are mixed into the diffs, so the test is as much about where a
// diff stops, and lines may join again, as about the diff itself.
TEST(Paragraphs, PassMatchesTheOracleOnDiffsInRandomPieces) {
  std::mt19937 random(489);
  for (int round = 0; round < 2000; ++round) {
    ASSERT_NO_FATAL_FAILURE(PassMatchesTheOracleOnBoth(RandomDiff(random), round, false, random));
  }
}

// A text whose paragraphs meet, as a PDF's text has them: lines of words and sentence ends of
// every kind, pages ended by a form feed, now and then a blank line, a long line, CR LF, a
// broken character, an indent.
std::string RandomPdfLines(std::mt19937& random) {
  // "\xE2\x80" is a character with its last byte missing. No token begins with a byte that could
  // complete it, so a text that holds one is not UTF-8. Blanks, "word" and the full stop are
  // repeated to be drawn more often, which gives words of some length and many sentence ends.
  static const char* const kTokens[] = {"word",   "word",   "Word",     "\u00C9t\u00E9",
                                        "\u042F", "\u044F", "a",        " ",
                                        " ",      " ",      ".",        ".",
                                        "?",      "!",      ":",        ",",
                                        ")",      "]",      "\"",       "'",
                                        "\u2019", "\u201D", "\xE2\x80", "\f",
                                        "  ",     "\t",     "-",        "\xC2\xAD",
                                        "1."};
  std::uniform_int_distribution<size_t> pick(0, std::size(kTokens) - 1);
  std::string text;
  const size_t lines = 20 + random() % 60;
  for (size_t i = 0; i < lines; ++i) {
    // Written before a line without regard to how the line above it ended, so page ends fall
    // inside paragraphs as well as after them.
    if (random() % 15 == 0) text += "\n\f";  // a page's end
    // Kept rare because empty lines count against a PDF's text: where they part the paragraphs, a
    // sentence end no longer does, and the text would be joined by other rules than the ones under
    // test.
    if (random() % 80 == 0) text += "\n";    // a blank line
    const size_t tokens = 1 + random() % 24;
    for (size_t k = 0; k < tokens; ++k) {
      // One token in a hundred is a run of 60 to 159 letters, which gives lines far longer than
      // the rest.
      text += random() % 100 == 0 ? std::string(60 + random() % 100, 'w') : kTokens[pick(random)];
    }
    text += random() % 4 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// The profile has to find out from the text alone that its paragraphs meet, and a random text may
// fail to look so. The test therefore counts how many do and checks the count at the end; without
// that, a change to the generator could leave the PDF rules unused while the comparisons still
// passed.
TEST(Paragraphs, PassMatchesTheOracleOnPdfTextsInRandomPieces) {
  std::mt19937 random(2010);
  int meet = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = RandomPdfLines(random);
    // The flag adds 1 or 0. ProfileOf is called on the same bytes that are joined below, so the
    // count tells about these very texts.
    meet += ProfileOf(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      Encoding::kBytes)
                .paragraphs_meet;
    const bool big_endian = round % 2 != 0;
    const std::optional<std::string> wide = Utf8ToUtf16(text, big_endian);
    const size_t largest = round % 3 == 0 ? 3 : round % 3 == 1 ? 17 : 5000;
    ASSERT_EQ(test::StreamParagraphsInPieces(text, Encoding::kBytes, false, random, largest),
              ParagraphOracle(text, Encoding::kBytes, false))
        << "round " << round << ": " << testing::PrintToString(text);
    // A text with a broken character has no UTF-16 form, so it is compared as bytes alone. The
    // other byte-and-UTF-16 tests use value() instead, as their texts are whole characters by
    // construction.
    if (!wide) continue;
    const std::string utf16 = test::UnitBytes(u"\uFEFF", big_endian) + *wide;
    const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    ASSERT_EQ(test::StreamParagraphsInPieces(utf16, encoding, false, random, largest),
              ParagraphOracle(utf16, encoding, false))
        << "round " << round << ": " << testing::PrintToString(text);
  }
  // Most of them are taken for a PDF's text, so that its rules are what is compared.
  EXPECT_GT(meet, 750);
}

// Real texts with indented paragraphs, hanging indents and lists, as a system has them.
std::vector<std::string> LicenceTexts() {
  // Reads the folder in which Debian and systems built on it keep these licences.
  std::vector<std::string> texts;
  for (const char* name : {"Apache-2.0", "GPL-3", "GFDL-1.3", "MPL-2.0", "Artistic"}) {
    // Opened as binary so that the bytes arrive unchanged. A file that is missing raises no error
    // here: the stream gives nothing and an empty string is added, which the test that uses the
    // texts has to catch.
    std::ifstream file(std::string("/usr/share/common-licenses/") + name, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return texts;
}

// The texts of five licences, in both byte orders, with and without dehyphenation and in two piece
// sizes, give 5 x 2 x 2 x 2 = 40 settings, each compared as bytes and as UTF-16. The byte form
// comes up once for either byte order, with other cuts each time.
TEST(Paragraphs, PassMatchesTheOracleOnRealTextsInRandomPieces) {
  std::mt19937 random(28);
  for (const std::string& licence : LicenceTexts()) {
    // Stops the test where a licence could not be read. On an empty text the pass and the oracle
    // would agree without having been tried.
    ASSERT_GT(licence.size(), 1000u);
    for (const bool big_endian : {false, true}) {
      for (const bool dehyphenate : {false, true}) {
        const std::string utf16 =
            test::UnitBytes(u"\uFEFF", big_endian) + Utf8ToUtf16(licence, big_endian).value();
        const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
        // The sizes are given as size_t because `largest` is passed on as one and the braces need
        // a single type. The smallest size is left to the shorter random texts.
        for (const size_t largest : {size_t{17}, size_t{5000}}) {
          // Names the licence by its first 40 bytes, with the byte order, the flag and the piece
          // size, since EXPECT lets the loops run on and several settings may fail in one run.
          SCOPED_TRACE(licence.substr(0, 40) + (big_endian ? ", BE" : ", LE") +
                       (dehyphenate ? ", dehyphenate" : "") + ", " + std::to_string(largest));
          EXPECT_EQ(test::StreamParagraphsInPieces(licence, Encoding::kBytes, dehyphenate, random,
                                                   largest),
                    ParagraphOracle(licence, Encoding::kBytes, dehyphenate));
          EXPECT_EQ(test::StreamParagraphsInPieces(utf16, encoding, dehyphenate, random, largest),
                    ParagraphOracle(utf16, encoding, dehyphenate));
        }
      }
    }
  }
}

// Here the right answer comes from the generator: PdfCopy gives the text together with the
// paragraphs it was made from, so the oracle is itself put to the test before the pass is.
TEST(Paragraphs, APdfsTextComesBackAParagraphALine) {
  std::mt19937 random(2027);
  // Once with page ends and once without. The paragraphs must be found in both, so the finding
  // cannot rest on form feeds alone.
  for (const bool pages : {true, false}) {
    const test::PdfText pdf = test::PdfCopy(200, 7, pages);
    SCOPED_TRACE(pages ? "pages" : "no pages");
    EXPECT_EQ(ParagraphOracle(pdf.text, Encoding::kBytes, false), pdf.paragraphs);
    // At 1 the pass gets one byte at a time, at 5000 long stretches; the result may not depend on
    // it.
    for (const size_t largest : {size_t{1}, size_t{17}, size_t{5000}}) {
      EXPECT_EQ(test::StreamParagraphsInPieces(pdf.text, Encoding::kBytes, false, random, largest),
                pdf.paragraphs);
    }
    for (const bool big_endian : {false, true}) {
      const Encoding encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
      const std::string mark = test::UnitBytes(u"\uFEFF", big_endian);
      // The profile's measures are taken in characters and not in bytes, so the doubled size of
      // the text must leave the paragraphs as they were.
      const std::string in = mark + Utf8ToUtf16(pdf.text, big_endian).value();
      const std::string out = mark + Utf8ToUtf16(pdf.paragraphs, big_endian).value();
      EXPECT_EQ(ParagraphOracle(in, encoding, false), out);
      EXPECT_EQ(test::StreamParagraphsInPieces(in, encoding, false, random, 17), out);
    }
  }
}

// A seam is a place where a text may be cut and its two parts joined apart with the same result as
// the whole. What is checked here is the place itself; that cutting there changes nothing is
// checked by ATextJoinsAsItsPartsBetweenSeams.
TEST(Paragraphs, SeamsAreTheLineStartsAfterAnEmptyLine) {
  struct SeamCase {
    const char* text;
    size_t seam;  // the first, or the text's length for none
  };
  // In "ab\r\n\r\ncd" the empty line takes bytes 4 and 5, so the seam is 6. "ab\r\r\ncd" gives 5,
  // because the second CR and the LF are one line end. A line with a blank in it is not empty:
  // "ab\r\n \r\ncd" gives 9, its length, which means none. Empty lines at the very start make no
  // seam either, as "\n\nab" gives 4, again the length.
  const SeamCase cases[] = {
      {"ab\r\n\r\ncd", 6},
      {"ab\n\ncd", 4},
      {"ab\r\rcd", 4},
      {"ab\r\n\ncd", 5},
      {"ab\r\r\ncd", 5},
      {"ab \r\n\r\n- c", 7},
      {"ab\r\n \r\ncd", 9},
      {"ab\r\ncd\r\n", 8},
      {"ab\r\n\r", 5},
      {"ab\r\n\r\n", 6},
      {"\n\nab", 4},
      {"abc\n\n\n", 5},
      // A page's end in a PDF's text, which the pass may join across.
      {"ab\n\n\fcd", 7},
  };
  for (const SeamCase& c : cases) {
    const std::string text = c.text;
    const auto* const s = reinterpret_cast<const unsigned char*>(text.data());
    // The search runs from 0 to the text's end, with the text's size given once more as the fourth
    // argument. In the test on parts below the two differ when a text ends in half a unit.
    EXPECT_EQ(FindParagraphSeam(s, 0, text.size(), text.size(), Encoding::kBytes), c.seam)
        << testing::PrintToString(text);
    // The first two bytes are cut off so that unit k of the text stands at byte 2k. A seam at byte
    // 6 of the narrow text must then be found at byte 12 here.
    const std::string le = test::WidenedToUtf16(text, false).substr(2);
    const std::string be = test::WidenedToUtf16(text, true).substr(2);
    const auto* const l = reinterpret_cast<const unsigned char*>(le.data());
    const auto* const b = reinterpret_cast<const unsigned char*>(be.data());
    EXPECT_EQ(FindParagraphSeam(l, 0, le.size(), le.size(), Encoding::kUtf16Le), 2 * c.seam);
    EXPECT_EQ(FindParagraphSeam(b, 0, be.size(), be.size(), Encoding::kUtf16Be), 2 * c.seam);
  }
}

// An empty line inside fenced code or a hunk looks like a paragraph's end, but a part that began
// there would not know of the fence above it and would join lines of code. So no seam may be given
// until the opening line is too far back to hold the lines.
TEST(Paragraphs, NoSeamWithinAFencesReach) {
  struct FenceSeam {
    std::string text;
    size_t seam;  // the first, or the text's length for none
  };
  // Fills the whole reach with one line, so that the empty line behind it is the first place where
  // the fence no longer counts.
  const std::string far(kFenceUnits, 'x');
  // "```\n\nab" gives 7, its length, so none, while "``\n\nab" gives 4, since two backticks open
  // nothing. With `far` between, the seam comes after 4 bytes of fence line, kFenceUnits of filler
  // and 2 line ends. In the rows that expect 3 the seam stands before the fence, which holds
  // nothing above itself. "@@ x" lacks a hunk's counts and gives its seam at 6.
  const FenceSeam cases[] = {
      {"```\n\nab", 7},
      {"a\n  ~~~ c\n\nab", 13},
      {"```\n" + far + "\n\nab", 4 + kFenceUnits + 2},
      {"a\n\n```\n" + far + "\n\nab", 3},
      {"``\n\nab", 4},
      {"@@ -1,2 +1,2 @@\n\nab", 19},
      {"@@ -1 +1 @@\n" + far + "\n\nab", 12 + kFenceUnits + 2},
      {"a\n\n@@ -1 +1 @@\n" + far + "\n\nab", 3},
      {"@@ x\n\nab", 6},
  };
  for (const FenceSeam& c : cases) {
    const auto* const s = reinterpret_cast<const unsigned char*>(c.text.data());
    EXPECT_EQ(FindParagraphSeam(s, 0, c.text.size(), c.text.size(), Encoding::kBytes), c.seam)
        << c.text.substr(0, 12);
    // The reach counts in units and not in bytes, so in UTF-16 each seam again stands at twice its
    // place.
    const std::string le = test::WidenedToUtf16(c.text, false).substr(2);
    const auto* const l = reinterpret_cast<const unsigned char*>(le.data());
    EXPECT_EQ(FindParagraphSeam(l, 0, le.size(), le.size(), Encoding::kUtf16Le), 2 * c.seam);
  }
  // Looked for from a fence's reach before `from`: a fence there is seen.
  const std::string text = "```\n\n" + std::string(100, 'x') + "\n\nab";
  const auto* const s = reinterpret_cast<const unsigned char*>(text.data());
  // The fence's line and the empty one take 5 bytes, the filler runs to 105 and the second empty
  // line puts "ab" at 107, where a seam would be if the fence were overlooked. Byte 50 is past the
  // fence, so the search has to look back before its start to see it, and gives 109, the length.
  EXPECT_EQ(FindParagraphSeam(s, 50, text.size(), text.size(), Encoding::kBytes), text.size());
}

// Cuts a random text in two at a seam, joins the halves separately and compares the two results
// put together with the whole. Joining in parallel rests on this property.
TEST(Paragraphs, ATextJoinsAsItsPartsBetweenSeams) {
  std::mt19937 random(19);
  for (int round = 0; round < 1500; ++round) {
    const bool dehyphenate = round % 2 != 0;
    Encoding encoding;
    const std::string text = RandomText(random, round, encoding);
    // The oracle joins the text in one go and so knows nothing of seams, which makes it the
    // measure for the parts.
    const std::string whole = ParagraphOracle(text, encoding, dehyphenate);
    const auto* const s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t unit = encoding == Encoding::kBytes ? 1 : 2;
    // Rounds down to whole units: a UTF-16 text of 7 bytes is searched up to byte 6. The odd byte
    // stays in the second part, as substr(p) runs to the text's real end.
    const size_t end = text.size() / unit * unit;
    // Every piece is joined by the whole text's profile, as a run's threads join theirs.
    const TextProfile profile = test::ProfileOfText(text, encoding, dehyphenate);
    // The search gives `end` when there is no further seam, which ends the loop. Adding one unit
    // starts the next search behind the seam just tried, and on a whole unit, so every round moves
    // on.
    for (size_t p = 0; (p = FindParagraphSeam(s, p, end, text.size(), encoding)) < end; p += unit) {
      // The flag before the profile is true for the part that holds the text's start and false for
      // the part behind the seam. The second part must not be taken for the start of a text, where
      // a byte-order mark, for example, has a meaning of its own.
      ASSERT_EQ(StreamParagraphs(text.substr(0, p), encoding, dehyphenate, true, &profile) +
                    StreamParagraphs(text.substr(p), encoding, dehyphenate, false, &profile),
                whole)
          << "round " << round << ", seam " << p << ": " << testing::PrintToString(text);
    }
  }
}

TEST(Paragraphs, ParagraphOfSeveralMegabytesInPieces) {
  const std::string paragraph = test::OneWrappedParagraph(6 << 20, 3, 72, "\r\n");
  std::mt19937 random(6);
  // Worked out once and kept, since the oracle goes over the whole text.
  const std::string expected = ParagraphOracle(paragraph, Encoding::kBytes, true);
  // The first LF being the last byte means that no line end is left inside. Without this check the
  // comparison below would also pass if the oracle and the pass both left the paragraph as it was.
  EXPECT_EQ(expected.find('\n'), expected.size() - 1) << "the paragraph became one line";
  EXPECT_EQ(test::StreamParagraphsInPieces(paragraph, Encoding::kBytes, true, random, 1 << 17),
            expected);
}

// Goes through JoinParagraphs, which takes a whole text and gives a whole one, in its byte form
// and its char16_t form. The rules have their own tests above, so a few texts are enough here to
// show that the flag and the encoding arrive.
TEST(Paragraphs, WholeTextsInMemory) {
  // Both kinds of join in one line: the hyphen between "exam" and "ple" goes, and "ple" and "text"
  // get a blank. The empty line keeps its CR LF.
  EXPECT_EQ(JoinParagraphs("exam-\r\nple\r\ntext\r\n\r\nnew\r\n", true),
            "example text\r\n\r\nnew\r\n");
  EXPECT_EQ(JoinParagraphs("exam-\nple\n", false), "exam-ple\n");
  // Between two CJK characters no blank is put, the list marker keeps the line end before it, and
  // "b" joins its item. The text has no byte-order mark, as its type already tells the encoding.
  EXPECT_EQ(JoinParagraphs(u"中文\r\n文字\r\n- a\r\nb", false), u"中文文字\r\n- a b");
  // An empty text gives an empty one, with no line end added.
  EXPECT_EQ(JoinParagraphs("", false), "");
}

// Takes a character or two from each side of the borders that the joining rules use: IsLetter and
// IsLowercase matter for hyphens at a line's end, IsCjk for whether a join puts in a blank.
TEST(Unicode, TablesFromTheUnicodeData) {
  struct Char {
    char32_t c;
    bool letter, lowercase, cjk;
  };
  // The less plain rows show where the borders run. U+01C5 is a titlecase letter and U+02B0 a
  // modifier letter, so neither counts as lowercase. Hangul is a letter but not CJK, because
  // Korean puts blanks between words; the ideographic full stop is CJK but no letter. The
  // fullwidth A is both. kNoChar, which stands for no character at all, must be none of the three.
  const Char chars[] = {
      {U'a', true, true, false},        {U'Z', true, false, false},
      {U'3', false, false, false},      {U'-', false, false, false},
      {U'ß', true, true, false},        {U'я', true, true, false},
      {U'Я', true, false, false},       {U'ǅ', true, false, false},
      {U'ʰ', true, false, false},       {U'中', true, false, true},
      {U'한', true, false, false},      {U'あ', true, false, true},
      {U'。', false, false, true},      {U'\U00020000', true, false, true},
      {U'\u00AD', false, false, false}, {U'\uFF21', true, false, true},
      {kNoChar, false, false, false},
  };
  for (const Char& c : chars) {
    // Cast to a plain integer so that the message shows the character's number, in decimal: 223
    // for ß.
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(IsLetter(c.c), c.letter);
    EXPECT_EQ(IsLowercase(c.c), c.lowercase);
    EXPECT_EQ(IsCjk(c.c), c.cjk);
  }
}

}  // namespace
}  // namespace unwrap
