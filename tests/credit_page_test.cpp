// Where the windows look for the page the credit line opens, on folders laid out as an
// installation and as the build folder, with the page in place, missing or replaced by a folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "window/contract/controls.h"
#include "window/contract/credit_page.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class Root {
 public:
  Root() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("orvane-credit-page-" + std::to_string(now));
    fs::create_directories(path_);
  }
  ~Root() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Case {
  const char* layout;
  std::string program;               // the program's folder, relative to the root
  std::vector<std::string> pages;    // files written, relative to the root, "/" separated
  std::vector<std::string> folders;  // folders made
  std::string found;                 // where the page is found, relative to the root; "" if not
};

const std::string kPage(kCreditPage);
const std::string kBin = "bin";
const std::string kBeside = kBin + "/" + kPage;
const std::string kChineseBin = "程序 文件";  // "program files", with a blank
const std::string kChineseBeside = kChineseBin + "/" + kPage;
const std::string kInstalled = "share/doc/orvane/" + kPage;

#ifdef _WIN32
const std::vector<Case> kCases = {
    {"beside the program", kBin, {kBeside}, {}, kBeside},
    {"beside a program in a folder named in Chinese",
     kChineseBin,
     {kChineseBeside},
     {},
     kChineseBeside},
    {"only where Linux installs it", kBin, {kInstalled}, {kBin}, ""},
    {"nowhere", kBin, {}, {kBin}, ""},
    {"a folder of its name beside the program", kBin, {}, {kBeside}, ""},
};
#else
const std::vector<Case> kCases = {
    {"installed", kBin, {kInstalled}, {kBin}, kInstalled},
    {"beside the program, as in the build folder", kBin, {kBeside}, {}, kBeside},
    {"installed and beside the program", kBin, {kInstalled, kBeside}, {}, kInstalled},
    {"beside a program in a folder named in Chinese",
     kChineseBin,
     {kChineseBeside},
     {},
     kChineseBeside},
    {"nowhere", kBin, {}, {kBin}, ""},
    {"a folder of its name where it is installed", kBin, {}, {kBin, kInstalled}, ""},
};
#endif

// A path from UTF-8 text, and back.
fs::path path_of(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string text(const fs::path& path) {
  const std::u8string utf8 = path.generic_u8string();
  return std::string(utf8.begin(), utf8.end());
}

TEST(CreditPage, IsFoundWhereTheProgramShipsIt) {
  for (const Case& c : kCases) {
    Root root;
    for (const std::string& folder : c.folders)
      fs::create_directories(root.path() / path_of(folder));
    for (const std::string& page : c.pages) {
      fs::create_directories((root.path() / path_of(page)).parent_path());
      std::ofstream(root.path() / path_of(page)) << "<!DOCTYPE html>\n";
    }
    const auto page = credit_page_near(root.path() / path_of(c.program));
    if (c.found.empty()) {
      EXPECT_FALSE(page) << c.layout << ": found " << text(*page);
    } else {
      ASSERT_TRUE(page) << c.layout;
      EXPECT_EQ(text(*page), text(root.path() / path_of(c.found))) << c.layout;
    }
  }
}

}  // namespace
}  // namespace orvane
