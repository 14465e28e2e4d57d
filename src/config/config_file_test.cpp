/*
 * Checks the configuration reader three ways: parseConfig on in-memory text, secondConfigPlace on
 * path strings alone, and readConfig against a FakeFileSystem. That fake's files map, unreadable
 * set and listings stand in for the board directory and the program's directory. parseConfig(text)
 * starts from a fresh Settings each call, so each case is compared with the built-in defaults and
 * none leaks into the next.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fake_file_system.h"

namespace murel {
namespace {

// Only the first OnExit is kept, while GraphOut keeps the last. "219" yields '2' because the
// GraphChar keys take the first character of their word. The slashes before x and before Border
// are delimiters, just like "=" and spaces.
TEST(ParseConfig, KeysTakeTheirWordsWhateverTheDelimitersAndCase) {
  const Settings s = parseConfig(
      "onexit MENU2\n"
      "OnExit MENU3\n"
      "GraphOut=A.BBS\n"
      "GRAPHOUT = B.BBS\n"
      "GraphChar1=219\n"
      "graphchar2=#\n"
      "GraphChar3 //x\n"
      "//Border=red\n"
      "   Graph = on\n"
      "; Graph On only counts as a line's first word\n");
  EXPECT_EQ("MENU2", s.onExit);
  EXPECT_EQ("B.BBS", s.graphOut);
  EXPECT_EQ('2', s.graphChar1);
  EXPECT_EQ('#', s.graphChar2);
  EXPECT_EQ('x', s.graphChar3);
  EXPECT_EQ(0x04, s.borderColor);
  EXPECT_TRUE(s.graphOn);
}

TEST(ParseConfig, SwitchesChangeOnlyOnTheirOwnWords) {
  // Graph turns on only for the word On, in any case. A tab is no delimiter, so "Graph\tOn" is one
  // unknown key.
  const std::pair<const char*, bool> graphCases[] = {
      {"Graph=ON\n", true}, {"graph on\n", true}, {"Graph=Yes\n", false},
      {"Graph=1\n", false}, {"Graph\n", false},   {"Graph\tOn\n", false},
  };
  for (const auto& [text, graphOn] : graphCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(graphOn, parseConfig(text).graphOn);
  }
  // callGraph can only be switched off, because it is ANDed with "the word is not an off word". A
  // later "on" cannot bring it back, and "yes" leaves the default.
  const std::pair<const char*, bool> callCases[] = {
      {"callGraph=yes\n", true},    {"callGraph=off\n", false},
      {"CALLGRAPH no\n", false},    {"callGraph=0\n", false},
      {"callGraph=FALSE\n", false}, {"callGraph=off\ncallGraph=on\n", false},
  };
  for (const auto& [text, on] : callCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(on, parseConfig(text).callGraph);
  }
  const Settings s = parseConfig("upldGraph=no\ndnldGraph off\n");
  EXPECT_FALSE(s.upldGraph);
  EXPECT_FALSE(s.dnldGraph);
  EXPECT_TRUE(s.callGraph);
  // The periods are off unless asked for; the last line of a key counts.
  const struct {
    const char* text;
    bool weekly;
    bool monthly;
  } periodCases[] = {
      {"", false, false},
      {"Weekly On\nmonthly=ON\n", true, true},
      {"Weekly On\nWeekly Off\n", false, false},
      {"Monthly Off\nMonthly On\n", false, true},
      {"Weekly Yes\nMonthly\n", false, false},
  };
  // Weekly and Monthly are assigned from each line's word, so "Off" after "On" clears them and
  // "Yes" sets false. A key with no word changes nothing.
  for (const auto& c : periodCases) {
    SCOPED_TRACE(c.text);
    const Settings periods = parseConfig(c.text);
    EXPECT_EQ(c.weekly, periods.weeklyOn);
    EXPECT_EQ(c.monthly, periods.monthlyOn);
  }
}

// splitWords drops whole runs of delimiters, so the double space and the "/" each become one
// joining space. The entries c to f fill slots 2 to 5, "seventh" finds all six slots full, and a
// bare Omit has no word and is skipped.
TEST(ParseConfig, OmitJoinsWordsAndKeepsTheFirstSix) {
  const Settings s = parseConfig(
      "Omit John  Smith\n"
      "Omit=Sysop/Account\n"
      "omit = c\nOmit d\nOmit e\nOmit f\nOmit seventh\n"
      "Omit\n");
  ASSERT_EQ(6, s.omitCount);
  EXPECT_EQ("John Smith", s.omitList[0]);
  EXPECT_EQ("Sysop Account", s.omitList[1]);
  EXPECT_EQ("f", s.omitList[5]);
}

TEST(ParseConfig, LongValuesAreCutToTheirFields) {
  const std::string name40(40, 'n');
  const std::string path70(70, 'p');
  const Settings s = parseConfig("Omit " + name40 + "\nOnExit " + path70 +
                                 "\nGraphOut " + path70 + "\n");
  // 35 and 67 are kOmitNameChars and kPathChars.
  EXPECT_EQ(std::string(35, 'n'), s.omitList[0]);
  EXPECT_EQ(std::string(67, 'p'), s.onExit);
  EXPECT_EQ(std::string(67, 'p'), s.graphOut);
}

// "Night Owl BBS" is 13 characters, so it gets (38 - 13) / 2 = 12 leading spaces; with its three
// trailing spaces it is 16 characters and gets 11. The value stops at the next "=", so "a/b" gets
// 17. A value of 37 or more characters gets no lead and is cut to 36. Only spaces centres an empty
// name (19 spaces), while no value at all, or only "=" characters, keeps the 36-space default.
TEST(ParseConfig, UserNamesAreCentredInThirtyEightColumns) {
  const struct {
    std::string text;
    std::string userName1;
  } cases[] = {
      {"UserName1 = Night Owl BBS\n", std::string(12, ' ') + "Night Owl BBS"},
      {"UserName1=Night Owl BBS   \n",
       std::string(11, ' ') + "Night Owl BBS   "},
      {"UserName1=a/b=c\n", std::string(17, ' ') + "a/b"},
      {"UserName1=" + std::string(38, 'x') + "\n", std::string(36, 'x')},
      {"UserName1=" + std::string(37, 'x') + "\n", std::string(36, 'x')},
      {"UserName1=" + std::string(50, 'x') + "\n", std::string(36, 'x')},
      {"UserName1=   \n", std::string(19, ' ')},
      {"UserName1\n", std::string(36, ' ')},
      {"UserName1 ==\n", std::string(36, ' ')},
      {"UserName1=First\nUserName1=Second\n", std::string(16, ' ') + "Second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.userName1, parseConfig(c.text).userName1);
  }
  EXPECT_EQ(std::string(18, ' ') + "Hi",
            parseConfig("username2 Hi\n").userName2);
}

TEST(ParseConfig, ReadsTextModeInPiecesOfEightyCharacters) {
  // Characters 81 to 88 of a long comment line are a line of their own.
  const std::string comment =
      ";" + std::string(79, '-') + "Graph On " + std::string(11, '-') + "\n";
  // ";" and 79 dashes fill the first 80-character piece, so "Graph On" starts the next piece and
  // is read as a key line.
  EXPECT_TRUE(parseConfig(comment).graphOn);
  const Settings crlf = parseConfig("OnExit MENU2\r\nGraph On\r\n");
  EXPECT_EQ("MENU2", crlf.onExit);
  EXPECT_TRUE(crlf.graphOn);
  // The 0x1A byte ends the text, so the Graph line after it is never read.
  EXPECT_FALSE(parseConfig("OnExit A\x1aGraph On\n").graphOn);
  // Each line is cut at its NUL. OnExit keeps "A", and "Graph" loses its word, so the switch stays
  // off.
  EXPECT_EQ("A",
            parseConfig(std::string("OnExit A\0B\nGraph\0On\n", 21)).onExit);
  EXPECT_FALSE(parseConfig(std::string("Graph\0On\n", 9)).graphOn);
}

TEST(ParseConfig, AnEmptyOrCommentOnlyFileChangesNothing) {
  const Settings defaults;
  // "Border" without a word is ignored. "Line1 black black" yields attribute 0, which Line1 never
  // stores.
  for (const char* text : {"", "; just a comment\n# another\n\n", "Border\n",
                           "Line1 black black\n", "UnknownKey value\n"}) {
    SCOPED_TRACE(text);
    const Settings s = parseConfig(text);
    EXPECT_EQ(defaults.borderColor, s.borderColor);
    EXPECT_EQ(defaults.line1Color, s.line1Color);
    EXPECT_EQ(defaults.userName1, s.userName1);
    EXPECT_EQ(0, s.omitCount);
  }
}

TEST(SecondConfigPlace, CutsBeforeProgramNameOrTakesItsDirectory) {
  // "MUREL2.EXE" is searched for case-sensitively. The lower-case name in the next case is
  // therefore cut at the last separator instead, which here gives the same directory.
  EXPECT_EQ("C:\\BBS\\Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "C:\\BBS\\MUREL2.EXE", "/x/"));
  // Either separator ends the directory part, whatever the case of the
  // program's name.
  EXPECT_EQ("C:\\BBS\\Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "C:\\BBS\\murel2.exe", "/x/"));
  EXPECT_EQ("D:/Board\\bin\\Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "D:/Board\\bin\\Murel2", "/x/"));
  EXPECT_EQ("bin/tools\\Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "bin/tools\\murel2", "/x/"));
  EXPECT_EQ("/opt/bbs/Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "/opt/bbs/murel2", "/x/"));
  // With no separator in the program path, executableDir is used as it stands, so it needs its own
  // trailing separator.
  EXPECT_EQ("/usr/bin/Murel.Cfg",
            secondConfigPlace("Murel.Cfg", "murel2", "/usr/bin/"));
  const std::string deep = "/" + std::string(100, 'd') + "/murel2";
  EXPECT_EQ("/" + std::string(100, 'd') + "/my.cfg",
            secondConfigPlace("my.cfg", deep, ""));
}

// The current directory holds no configuration, so the file beside the program is read and no
// "Using default colors." line is printed.
TEST(ReadConfig, LooksInTheCurrentDirectoryThenBesideTheProgram) {
  testing::FakeFileSystem fs;
  fs.files["/opt/bbs/Murel.Cfg"] = "OnExit FROMPROGRAMDIR\n";
  std::ostringstream out;
  Settings s;
  readConfig(fs, fs.listCurrentDirectory(), out, "/opt/bbs/murel2", "", s);
  EXPECT_EQ("Reading Murel.Cfg\n", out.str());
  EXPECT_EQ("FROMPROGRAMDIR", s.onExit);

  // The built-in name matches "murel.cfg" in the current directory, which is tried first and so
  // wins over the program's directory.
  fs.files["murel.cfg"] = "OnExit LOWERCASE\n";
  Settings local;
  readConfig(fs, fs.listCurrentDirectory(), out, "/opt/bbs/murel2", "", local);
  EXPECT_EQ("LOWERCASE", local.onExit);

  std::ostringstream none;
  Settings missing;
  missing.cfgPath = "other.cfg";
  readConfig(fs, fs.listCurrentDirectory(), none, "/opt/bbs/murel2", "",
             missing);
  // other.cfg is absent in both places, so the default line is printed with no reason after it.
  EXPECT_EQ("Reading other.cfg\nUsing default colors.\n", none.str());
}

// The built-in name is matched without regard to case beside the program
// too; a name the sysop typed is used exactly as typed in both places.
TEST(ReadConfig, BuiltInNameMatchesAnyCaseBesideTheProgram) {
  testing::FakeFileSystem fs;
  fs.files["/opt/bbs/MUREL.CFG"] = "OnExit UPPERCASE\n";
  fs.files["/opt/bbs/NIGHT.CFG"] = "OnExit TYPED\n";
  std::ostringstream out;
  Settings s;
  readConfig(fs, fs.listCurrentDirectory(), out, "/opt/bbs/murel2", "", s);
  EXPECT_EQ("UPPERCASE", s.onExit);

  Settings typed;
  typed.cfgPath = "night.cfg";
  readConfig(fs, fs.listCurrentDirectory(), out, "/opt/bbs/murel2", "", typed);
  // NIGHT.CFG does not match the typed "night.cfg", so neither place opens and onExit keeps its
  // empty default.
  EXPECT_EQ("", typed.onExit);
}

// A file that is there but cannot be read (another account's link, say)
// is named with its reason; a file that is simply absent needs no word.
TEST(ReadConfig, ConfigurationThatIsThereButUnreadableSaysWhy) {
  testing::FakeFileSystem fs;
  fs.files["Murel.Cfg"] = "OnExit HIDDEN\n";
  fs.unreadable.insert("Murel.Cfg");
  std::ostringstream out;
  Settings s;
  readConfig(fs, fs.listCurrentDirectory(), out, "/opt/bbs/murel2", "", s);
  // The file exists, so its open error is printed after the default line. The second place is
  // absent and adds nothing.
  EXPECT_EQ(
      "Reading Murel.Cfg\nUsing default colors.\n"
      "Murel.Cfg: Permission denied\n",
      out.str());
}

}  // namespace
}  // namespace murel
