// The suite's main: runs every test, then prints the figures of the whole
// run and fails it when any file was lost or anything outside a tree changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/reliability/promise.h"

namespace {

class FiguresReport : public testing::Environment {
 public:
  void TearDown() override {
    const reliability::SuiteFigures& figures = reliability::Figures();
    char line[256];
    std::snprintf(line, sizeof line,
                  "reliability summary: faults tried %d, files checked %d, files lost %d, writes outside the tree %d\n",
                  figures.faultsTried, figures.filesChecked, figures.filesLost, figures.writesOutside);
    std::printf("\n%s", line);
    // Also kept in a file, since CTest shows the output of passing tests
    // only in its log. CTest runs each family with a file of its own.
    const char* summaryFile = std::getenv("RELIABILITY_SUMMARY_FILE");
    if (FILE* file = std::fopen(summaryFile != nullptr ? summaryFile : RELIABILITY_SUMMARY_FILE, "w")) {
      std::fputs(line, file);
      std::fclose(file);
    }
    EXPECT_EQ(figures.filesLost, 0) << "files were lost";
    EXPECT_EQ(figures.writesOutside, 0) << "something outside a tree was changed";
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new FiguresReport);
  return RUN_ALL_TESTS();
}
