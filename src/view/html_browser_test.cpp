// The HTML page as a real browser renders it: headless Chromium, driven
// through its DevTools pipe so that it can play a phone (a mobile viewport
// that honours the page's viewport setting) as well as a desktop, lays out
// the page; a script reports what is drawn in chosen cells, and the
// screenshots' pixels show whether rows and lines join.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "bulletin/cp437.h"
#include "view/avatar_reader.h"
#include "view/html_writer.h"
#include "view/view_test_support.h"

#ifdef MUREL_HAVE_PNG
#include <png.h>
#endif

namespace murel {
namespace {

namespace fs = std::filesystem;

// The text of a JSON string value starting at `at` (just past its opening
// quote), unescaped as far as these answers need.
std::string jsonString(const std::string& text, std::size_t at) {
  std::string value;
  for (std::size_t i = at; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      value += text[i] == 'n' ? '\n' : text[i];
    } else {
      value += text[i];
    }
  }
  return value;
}

std::string jsonField(const std::string& text, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const auto at = text.find(start);
  return at == std::string::npos ? "" : jsonString(text, at + start.size());
}

std::string jsonQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
    }
    quoted += ch == '\n' ? ' ' : ch;
  }
  return quoted + "\"";
}

std::vector<std::uint8_t> base64Decode(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    int value = -1;
    if (ch >= 'A' && ch <= 'Z') {
      value = ch - 'A';
    } else if (ch >= 'a' && ch <= 'z') {
      value = ch - 'a' + 26;
    } else if (ch >= '0' && ch <= '9') {
      value = ch - '0' + 52;
    } else if (ch == '+') {
      value = 62;
    } else if (ch == '/') {
      value = 63;
    }
    if (value < 0) {
      continue;
    }
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count & 0xFF));
    }
  }
  return bytes;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> at(int x, int y) const {
    const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x)) *
        3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// One headless Chromium, spoken to over --remote-debugging-pipe: commands
// go to its descriptor 3, answers come from its descriptor 4, each a JSON
// text ended by a NUL byte. Every wait is bounded.
class Chromium {
 public:
  explicit Chromium(const fs::path& profile) {
    std::vector<std::string> words = {"chromium",
                                      "--headless",
                                      "--no-sandbox",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--hide-scrollbars",
                                      "--remote-debugging-pipe",
                                      "--user-data-dir=" + profile.string()};
    std::vector<char*> argv;
    for (auto& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    int toChrome[2];
    int fromChrome[2];
    if (::pipe(toChrome) != 0) {
      return;
    }
    if (::pipe(fromChrome) != 0) {
      ::close(toChrome[0]);
      ::close(toChrome[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      const int in = ::fcntl(toChrome[0], F_DUPFD, 10);
      const int out = ::fcntl(fromChrome[1], F_DUPFD, 10);
      const int devnull = ::open("/dev/null", O_RDWR);
      if (in < 0 || out < 0 || devnull < 0 || ::dup2(devnull, 0) < 0 ||
          ::dup2(devnull, 1) < 0 || ::dup2(devnull, 2) < 0 ||
          ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) {
        ::_exit(127);
      }
      for (const int fd : {toChrome[0], toChrome[1], fromChrome[0],
                           fromChrome[1], in, out, devnull}) {
        if (fd > 4) {
          ::close(fd);
        }
      }
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChrome[0]);
    ::close(fromChrome[1]);
    if (pid_ < 0) {
      ::close(toChrome[1]);
      ::close(fromChrome[0]);
      return;
    }
    write_ = toChrome[1];
    read_ = fromChrome[0];
  }

  ~Chromium() {
    if (pid_ <= 0) {
      return;
    }
    call("Browser.close", "{}", false);
    ::close(write_);
    ::close(read_);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        return;
      }
      ::usleep(50 * 1000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // A tab with a viewport `width` by `height` CSS pixels at one device
  // pixel each; `mobile` makes it a phone's, which lays a page out 980
  // pixels wide unless the page sets its viewport.
  bool open(int width, int height, bool mobile) {
    const std::string target = jsonField(
        call("Target.createTarget", "{\"url\":\"about:blank\"}", false),
        "targetId");
    session_ = jsonField(
        call("Target.attachToTarget",
             "{\"targetId\":\"" + target + "\",\"flatten\":true}", false),
        "sessionId");
    return !session_.empty() &&
           call("Emulation.setDeviceMetricsOverride",
                "{\"width\":" + std::to_string(width) +
                    ",\"height\":" + std::to_string(height) +
                    ",\"deviceScaleFactor\":1,\"mobile\":" +
                    (mobile ? "true" : "false") + "}")
                   .find("\"result\"") != std::string::npos;
  }

  // Loads `page` and waits for its fonts and two frames.
  bool load(const fs::path& page) {
    const std::string url = "file://" + page.string();
    call("Page.navigate", "{\"url\":" + jsonQuoted(url) + "}");
    for (int i = 0; i < 200; ++i) {
      if (evaluate("location.href + ' ' + document.readyState") ==
          url + " complete") {
        return evaluate(
                   "new Promise(done => document.fonts.ready.then(() => "
                   "requestAnimationFrame(() => requestAnimationFrame(() => "
                   "done('ready')))))") == "ready";
      }
      ::usleep(50 * 1000);
    }
    return false;
  }

  // The string that `expression` gives (awaited when it is a promise).
  std::string evaluate(const std::string& expression) {
    const std::string answer =
        call("Runtime.evaluate", "{\"expression\":" + jsonQuoted(expression) +
                                     ",\"awaitPromise\":true,"
                                     "\"returnByValue\":true}");
    return jsonField(answer, "value");
  }

  std::optional<Image> screenshot() {
    const std::vector<std::uint8_t> png = base64Decode(jsonField(
        call("Page.captureScreenshot", "{\"format\":\"png\"}"), "data"));
#ifdef MUREL_HAVE_PNG
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png.empty() ||
        !png_image_begin_read_from_memory(&image, png.data(), png.size())) {
      return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Image result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0,
                               nullptr)) {
      return std::nullopt;
    }
    return result;
#else
    return std::nullopt;
#endif
  }

  bool started() const {
    return pid_ > 0;
  }

 private:
  // Sends one command and returns its answer, "" when none came in time.
  std::string call(const std::string& method, const std::string& params,
                   bool inSession = true) {
    const int id = ++lastId_;
    std::string message = "{\"id\":" + std::to_string(id) + ",";
    if (inSession) {
      message += "\"sessionId\":\"" + session_ + "\",";
    }
    message += "\"method\":\"" + method + "\",\"params\":" + params + "}";
    message += '\0';
    for (std::size_t sent = 0; sent < message.size();) {
      const ssize_t n =
          ::write(write_, message.data() + sent, message.size() - sent);
      if (n <= 0) {
        return {};
      }
      sent += static_cast<std::size_t>(n);
    }
    const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      for (auto end = buffer_.find('\0'); end != std::string::npos;
           end = buffer_.find('\0')) {
        std::string answer = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (answer.starts_with(prefix)) {
          return answer;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd poller{read_, POLLIN, 0};
      if (left.count() <= 0 ||
          ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
        return {};
      }
      char block[65536];
      const ssize_t got = ::read(read_, block, sizeof block);
      if (got <= 0) {
        return {};
      }
      buffer_.append(block, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int write_ = -1;
  int read_ = -1;
  int lastId_ = 0;
  std::string session_;
  std::string buffer_;
};

bool haveChromium() {
  return std::system("command -v chromium >/dev/null 2>&1") == 0;
}

fs::path writePage(const fs::path& dir, const std::string& name,
                   const std::string& html) {
  const fs::path page = dir / name;
  std::ofstream file(page, std::ios::binary);
  file << html;
  return page;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end;
       (end = text.find(separator, start)) != std::string::npos;
       start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Reports, for page p, row r and column c, what is drawn at the cell's
// middle: the character (a text glyph's code, or the CP437 code of a drawn
// shape as "g" and two hex digits, or 0 for nothing), its colour and the
// background's. Positions come from the rendered layout.
constexpr std::string_view kProbe = R"((function (probes) {
  const lines = [];
  for (const [p, r, c] of probes) {
    const svg = document.querySelectorAll('svg.page')[p];
    const box = svg.getBoundingClientRect();
    const view = svg.viewBox.baseVal;
    const ux = c * 8 + 4, uy = r * 20 + 10;
    const x = box.left + ux * box.width / view.width;
    const y = box.top + uy * box.height / view.height;
    let ch = '0', color = 'none', background = 'rgb(0, 0, 0)', rectSeen = false;
    for (const element of document.elementsFromPoint(x, y)) {
      if (element.tagName === 'text' && ch === '0') {
        const point = svg.createSVGPoint();
        point.x = ux;
        point.y = uy;
        const i = element.getCharNumAtPosition(point);
        if (i >= 0) {
          ch = String(element.textContent.charCodeAt(i));
          color = getComputedStyle(element).fill;
        }
      } else if (element.tagName === 'rect' && !rectSeen) {
        rectSeen = true;
        background = getComputedStyle(element).fill;
      }
    }
    for (const use of svg.querySelectorAll('use')) {
      const b = use.getBoundingClientRect();
      if (x >= b.left - 0.5 && x <= b.right + 0.5 && y >= b.top - 0.5 &&
          y <= b.bottom + 0.5) {
        ch = use.getAttribute('href').slice(1);
        color = getComputedStyle(use).fill;
      }
    }
    lines.push([p, r, c, ch, color, background].join('|'));
  }
  return lines.join(';');
}))";

struct Probe {
  int page, row, column;
  std::uint8_t ch;  // CP437
  const char* color;
  const char* background;
};

constexpr const char* kYellow = "rgb(255, 255, 85)";
constexpr const char* kBlue = "rgb(0, 0, 170)";
constexpr const char* kWhite = "rgb(255, 255, 255)";
constexpr const char* kRed = "rgb(170, 0, 0)";
constexpr const char* kGray = "rgb(170, 170, 170)";
constexpr const char* kBlack = "rgb(0, 0, 0)";
constexpr const char* kCyan = "rgb(85, 255, 255)";

std::string expectedProbe(const Probe& probe) {
  std::string ch = "0";
  if (isDrawnGlyph(probe.ch)) {
    ch = "g" + hexByte(probe.ch).substr(2);
  } else if (probe.ch != ' ') {
    ch = std::to_string(static_cast<unsigned>(cp437ToUnicode(probe.ch)));
  }
  return std::to_string(probe.page) + "|" + std::to_string(probe.row) + "|" +
         std::to_string(probe.column) + "|" + ch + "|" +
         (probe.color ? probe.color : "none") + "|" + probe.background;
}

TEST(HtmlInBrowser, RenderedCellsShowTheBulletinsCharactersAndColours) {
  if (!haveChromium()) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; "
                    "scripts/deps.sh installs it)";
  }
  const Probe probes[] = {
      {0, 0, 0, 0xD5, kYellow, kBlue},   // box corner in the border colour
      {0, 0, 39, 0xCB, kYellow, kBlue},  // its middle joint
      {0, 0, 79, ' ', nullptr, kBlack},  // nothing written there
      {0, 3, 3, 'a', kGray, kBlue},      // the caption colour
      {0, 5, 2, 'A', kWhite, kRed},      // a name in the list
      {0, 5, 4, 'n', kWhite, kRed},
      {0, 5, 76, '0', kYellow, kRed},    // its number, right column
      {0, 5, 39, 0xBA, kYellow, kBlue},  // the middle bar
      {0, 6, 2, 'C', "rgb(85, 255, 85)", kBlue},
      {1, 0, 10, ' ', nullptr, kBlack},  // passed over by the tabs
      {1, 0, 16, 0xC4, kYellow, kBlue},
      {1, 6, 8, 0xDC, kCyan, kBlue},  // a graph bar
      {1, 6, 77, 0xDC, kCyan, kBlue},
      {1, 10, 1, 'T', kWhite, kRed},
  };
  std::string list = "[";
  for (const auto& probe : probes) {
    list += '[';
    list += std::to_string(probe.page) + "," + std::to_string(probe.row) + "," +
            std::to_string(probe.column) + "],";
  }
  list += "]";

  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const Picture picture =
      readAvatar(readBinaryFile(testdataFile("Murel.BBS"))).picture();
  const fs::path page =
      writePage(dir.path(), "bulletin.html", writeHtml(picture, {"t", ""}));
  Chromium chromium(dir.path() / "profile");
  ASSERT_TRUE(chromium.started());
  ASSERT_TRUE(chromium.open(1000, 1400, false));
  ASSERT_TRUE(chromium.load(page));
  const auto lines =
      split(chromium.evaluate(std::string(kProbe) + "(" + list + ")"), ';');
  ASSERT_EQ(std::size(probes), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(expectedProbe(probes[i]), lines[i]);
  }
}

// A bar graph of full blocks over six rows between a double and a single
// vertical line, under a title row: where a font's own line height or
// glyphs would leave gaps.
std::string barsFixture() {
  std::string avatar = "\x16\x01\x0f  Bars and lines 0123456789\n";
  for (int row = 0; row < 6; ++row) {
    avatar += "\x16\x01\x1e  \xba \x16\x01\x1b\x19\xdb";
    avatar += static_cast<char>(40 - 5 * row);
    avatar += "\x16\x08";
    avatar += static_cast<char>(row + 2);
    avatar += static_cast<char>(61);
    avatar += "\x16\x01\x1e\xb3\n";
  }
  return avatar;
}

struct Layout {
  double innerWidth = 0, scrollWidth = 0;
  double left = 0, top = 0, width = 0, height = 0;
  double viewWidth = 0, viewHeight = 0;
  double fontPixels = 0;
};

constexpr std::string_view kMeasure = R"((function () {
  const svg = document.querySelector('svg.page');
  const box = svg.getBoundingClientRect();
  const text = svg.querySelector('text');
  const font = parseFloat(getComputedStyle(text).fontSize) *
               text.getScreenCTM().d;
  return [innerWidth, document.documentElement.scrollWidth, box.left,
          box.top, box.width, box.height, svg.viewBox.baseVal.width,
          svg.viewBox.baseVal.height, font].join(',');
})())";

std::optional<Layout> measure(Chromium& chromium) {
  const auto values = split(chromium.evaluate(std::string(kMeasure)), ',');
  if (values.size() != 9) {
    return std::nullopt;
  }
  std::array<double, 9> v{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = std::strtod(values[i].c_str(), nullptr);
  }
  return Layout{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

// The screenshot pixels down the unit column `ux` of the drawing over rows
// `first` to `last`, and how many of them are not `color`.
struct Sampled {
  int pixels = 0;
  int wrong = 0;
};

Sampled sampleColumn(const Image& image, const Layout& layout, double ux,
                     int first, int last, std::array<int, 3> color) {
  const double scale = layout.width / layout.viewWidth;
  const int x = static_cast<int>(layout.left + ux * scale);
  const int top =
      static_cast<int>(layout.top + first * kCellHeight * scale) + 1;
  const int bottom =
      static_cast<int>(layout.top + (last + 1) * kCellHeight * scale) - 1;
  Sampled sampled;
  for (int y = top; y < bottom && y < image.height; ++y) {
    ++sampled.pixels;
    if (image.at(x, y) != color) {
      ++sampled.wrong;
    }
  }
  return sampled;
}

// A hash of the title row's pixels: it differs when the font does.
std::size_t titleHash(const Image& image, const Layout& layout) {
  const double scale = layout.width / layout.viewWidth;
  std::size_t hash = 0;
  for (int y = static_cast<int>(layout.top);
       y < static_cast<int>(layout.top + kCellHeight * scale); ++y) {
    for (int x = static_cast<int>(layout.left);
         x < static_cast<int>(layout.left + layout.width) && x < image.width;
         ++x) {
      const auto rgb = image.at(x, y);
      hash = hash * 31 + static_cast<std::size_t>(rgb[0] + rgb[1] + rgb[2]);
    }
  }
  return hash;
}

// On a phone 390 pixels wide the page fits the screen with text at least
// 10 pixels high; on a desktop it is 800 pixels wide. At both, with either
// of two monospace fonts, the pixels between the bar graph's rows and along
// the vertical lines all have the bar's or the line's colour.
TEST(HtmlInBrowser, PhoneAndDesktopWithTwoFontsRowsJoinWithoutGaps) {
  if (!haveChromium()) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; "
                    "scripts/deps.sh installs it)";
  }
#ifndef MUREL_HAVE_PNG
  GTEST_SKIP() << "libpng is missing (Debian package libpng-dev; "
                  "scripts/deps.sh installs it)";
#endif
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string html =
      writeHtml(readAvatar(barsFixture()).picture(), {"Bars", "20261209"});
  Chromium chromium(dir.path() / "profile");
  ASSERT_TRUE(chromium.started());

  // The harness plays a phone for real: without the page's viewport
  // setting it would lay the page out 980 pixels wide.
  std::string unset = html;
  unset.erase(unset.find("<meta name=\"viewport\""),
              unset.find('\n', unset.find("<meta name=\"viewport\"")) + 1 -
                  unset.find("<meta name=\"viewport\""));
  ASSERT_TRUE(chromium.open(390, 844, true));
  ASSERT_TRUE(chromium.load(writePage(dir.path(), "unset.html", unset)));
  EXPECT_EQ("980", chromium.evaluate("String(innerWidth)"));

  std::vector<std::array<std::size_t, 2>> titleHashes;
  const std::array<int, 3> cyan = {85, 255, 255};
  const std::array<int, 3> yellow = {255, 255, 85};
  for (const char* font : {"DejaVu Sans Mono", "Liberation Mono"}) {
    std::string forced = html;
    forced.replace(forced.find("</style>"), 0,
                   "svg.page text{font-family:\"" + std::string(font) +
                       "\" !important}\n");
    const fs::path page = writePage(dir.path(), "bars.html", forced);
    std::array<std::size_t, 2> hashes = {};
    for (const int width : {390, 1366}) {
      SCOPED_TRACE(std::string(font) + " at " + std::to_string(width));
      const bool phone = width < 500;
      ASSERT_TRUE(chromium.open(width, phone ? 844 : 900, phone));
      ASSERT_TRUE(chromium.load(page));
      ASSERT_TRUE(chromium.evaluate("String(document.fonts.check('17px \"" +
                                    std::string(font) + "\"'))") == "true");
      const auto layout = measure(chromium);
      ASSERT_TRUE(layout.has_value());
      const double rowPixels =
          layout->height / (layout->viewHeight / kCellHeight);
      EXPECT_EQ(width, layout->innerWidth);
      EXPECT_LE(layout->scrollWidth, width);
      EXPECT_LE(layout->left + layout->width, width);
      if (phone) {
        EXPECT_GE(layout->fontPixels, 10.0);
        EXPECT_GE(rowPixels, 10.0);
      } else {
        EXPECT_EQ(800, layout->width);
      }
      const auto image = chromium.screenshot();
      ASSERT_TRUE(image.has_value());
      // Column 10 is inside every bar; the double line is in column 2
      // (its lines 2 and 6 units into the cell), the single in column 60.
      const Sampled bars =
          sampleColumn(*image, *layout, 10 * 8 + 4, 1, 6, cyan);
      const Sampled left =
          sampleColumn(*image, *layout, 2 * 8 + 2, 1, 6, yellow);
      const Sampled right =
          sampleColumn(*image, *layout, 2 * 8 + 6, 1, 6, yellow);
      const Sampled single =
          sampleColumn(*image, *layout, 60 * 8 + 4, 1, 6, yellow);
      for (const Sampled& sampled : {bars, left, right, single}) {
        EXPECT_GT(sampled.pixels, 50);
        EXPECT_EQ(0, sampled.wrong);
      }
      std::cout << "[ pixels   ] " << font << ", " << width << " px wide: page "
                << layout->width << " px, font " << layout->fontPixels
                << " px, row " << rowPixels << " px; bar column "
                << bars.pixels - bars.wrong << "/" << bars.pixels
                << ", double line " << left.pixels - left.wrong << "/"
                << left.pixels << " and " << right.pixels - right.wrong << "/"
                << right.pixels << ", single line "
                << single.pixels - single.wrong << "/" << single.pixels
                << " of the expected colour\n";
      hashes[phone ? 0 : 1] = titleHash(*image, *layout);
    }
    titleHashes.push_back(hashes);
  }
  // The second font really drew the text, at both widths.
  ASSERT_EQ(2u, titleHashes.size());
  EXPECT_NE(titleHashes[0][0], titleHashes[1][0]);
  EXPECT_NE(titleHashes[0][1], titleHashes[1][1]);
}

}  // namespace
}  // namespace murel
