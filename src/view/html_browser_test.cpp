// The HTML page as a real browser renders it: headless Chromium lays out
// the hand-made bulletin, and a probe script added to a copy of the page
// reports, for chosen screen cells, the character drawn there and its
// computed colours. The cell's position comes from the rendered layout, so
// a misaligned glyph fails as surely as a wrong colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProbe = R"(<script>
(function () {
  const pages = document.querySelectorAll('pre.page');
  const lines = [];
  for (const [p, r, c] of PROBES) {
    const pre = pages[p];
    const all = document.createRange();
    all.selectNodeContents(pre);
    const box = all.getBoundingClientRect();
    const rows = pre.textContent.split('\n').length;
    const x = box.left + (c + 0.5) * box.width / 80;
    const y = box.top + (r + 0.5) * box.height / rows;
    const element = document.elementFromPoint(x, y);
    let ch = 0;
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node && !ch; node = walker.nextNode()) {
      for (let i = 0; i < node.length; i++) {
        const one = document.createRange();
        one.setStart(node, i);
        one.setEnd(node, i + 1);
        const b = one.getBoundingClientRect();
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
          ch = node.data.codePointAt(i);
          break;
        }
      }
    }
    const style = getComputedStyle(element);
    lines.push([p, r, c, ch, style.color, style.backgroundColor].join('|'));
  }
  const out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = '\n' + lines.join('\n') + '\n';
  document.body.appendChild(out);
})();
</script>
)";

struct Probe {
  int page, row, column;
  char32_t ch;
  const char* color;
  const char* background;
};

constexpr const char* kYellow = "rgb(255, 255, 85)";
constexpr const char* kBlue = "rgb(0, 0, 170)";
constexpr const char* kWhite = "rgb(255, 255, 255)";
constexpr const char* kRed = "rgb(170, 0, 0)";
constexpr const char* kGray = "rgb(170, 170, 170)";
constexpr const char* kBlack = "rgb(0, 0, 0)";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "murel-view-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(HtmlInBrowser, RenderedCellsShowTheBulletinsCharactersAndColours) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; "
                    "scripts/deps.sh installs it)";
  }
  const Probe probes[] = {
      {0, 0, 0, U'\u2552', kYellow, kBlue},   // box corner in the border colour
      {0, 0, 39, U'\u2566', kYellow, kBlue},  // its middle joint
      {0, 0, 79, U' ', kGray, kBlack},        // nothing written there
      {0, 3, 3, U'a', kGray, kBlue},          // the caption colour
      {0, 5, 2, U'A', kWhite, kRed},          // a name in the list
      {0, 5, 4, U'n', kWhite, kRed},
      {0, 5, 76, U'0', kYellow, kRed},        // its number, right column
      {0, 5, 39, U'\u2551', kYellow, kBlue},  // the middle bar
      {0, 6, 2, U'C', "rgb(85, 255, 85)", kBlue},
      {1, 0, 10, U' ', kGray, kBlack},  // passed over by the tabs
      {1, 0, 16, U'\u2500', kYellow, kBlue},
      {1, 6, 8, U'\u2584', "rgb(85, 255, 255)", kBlue},  // a graph bar
      {1, 6, 77, U'\u2584', "rgb(85, 255, 255)", kBlue},
      {1, 10, 1, U'T', kWhite, kRed},
  };
  std::string list = "const PROBES = [";
  for (const auto& probe : probes) {
    list += "[" + std::to_string(probe.page) + "," + std::to_string(probe.row) +
            "," + std::to_string(probe.column) + "],";
  }
  list += "];\n";
  std::string probeScript(kProbe);
  probeScript.replace(probeScript.find("(function"), 0, list);

  const auto pages =
      readAvatar(readBinaryFile(testdataFile("Murel.BBS"))).screen.pages();
  std::string html = writeHtml(pages, "Murel.BBS");
  html.replace(html.find("</body>"), 0, probeScript);

  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path page = dir.path() / "bulletin.html";
  const fs::path dom = dir.path() / "dom.html";
  {
    std::ofstream file(page, std::ios::binary);
    file << html;
  }
  const std::string command =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu "
      "--disable-quic --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --window-size=1000,1400 "
      "--user-data-dir=" +
      (dir.path() / "profile").string() + " --dump-dom file://" +
      page.string() + " >" + dom.string() + " 2>/dev/null";
  ASSERT_EQ(0, std::system(command.c_str()));

  const std::string rendered = readBinaryFile(dom);
  const auto start = rendered.find("<pre id=\"probe\">");
  ASSERT_NE(std::string::npos, start) << rendered.substr(0, 400);
  std::istringstream report(
      rendered.substr(start, rendered.find("</pre>", start) - start));
  std::string line;
  std::getline(report, line);
  for (const auto& probe : probes) {
    ASSERT_TRUE(std::getline(report, line));
    const std::string expected =
        std::to_string(probe.page) + "|" + std::to_string(probe.row) + "|" +
        std::to_string(probe.column) + "|" +
        std::to_string(static_cast<unsigned>(probe.ch)) + "|" + probe.color +
        "|" + probe.background;
    EXPECT_EQ(expected, line);
  }
}

}  // namespace
}  // namespace murel
