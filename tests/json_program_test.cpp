// The JsonOut file of real runs, checked against the schema that the man
// page documents (doc/murel2-stats.schema.json), by an independent JSON
// Schema validator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "child_process.h"
#include "graph_board.h"

namespace murel::testing {
namespace {

bool validates(const ScratchDir& dir, const std::string& name) {
  const std::string command = "/usr/bin/python3 " MUREL_SOURCE_DIR
                              "/tests/validate_json.py " MUREL_SOURCE_DIR
                              "/doc/murel2-stats.schema.json '" +
                              (dir.path() / name).string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(JsonProgram, OutputValidatesAgainstTheDocumentedSchema) {
  for (const bool graphs : {true, false}) {
    SCOPED_TRACE(graphs ? "graphing on" : "graphing off");
    ScratchDir dir;
    writeGraphBoard(dir);
    dir.write("Murel.Cfg", std::string(graphs ? "Graph On\r\n" : "") +
                               "JsonOut stats.json\r\n"
                               "UserName1 Night Owl \x81\x94 BBS\r\n");
    const auto result = runChild(dir, kGraphBoardToday, {});
    ASSERT_EQ(0, result.exitCode) << result.out;
    const std::string json = dir.read("stats.json");
    EXPECT_EQ(graphs, json.find("\"daily\"") != std::string::npos);
    EXPECT_NE(std::string::npos, json.find("\"date\": \"2031-06-14\""));
    EXPECT_TRUE(validates(dir, "stats.json")) << json;
  }
  // The check itself tells a broken document apart.
  ScratchDir broken;
  broken.write("stats.json", "{\"generator\": \"Murel/2 v2.20\"}\n");
  EXPECT_FALSE(validates(broken, "stats.json"));
}

}  // namespace
}  // namespace murel::testing
