#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/printer_environment.h"
#include "print/printer_session.h"
#include "support/fake_services.h"
#include "support/temp_dir.h"

// A printer chosen through ROLLKIT_PRINTER, on a file in a private
// temporary directory, with a clock that stands on Friday, 3 March 2023,
// and a printer question whose answers a test sets in advance (OK when none
// is left).
class PrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_ / "printer.out";
    setenv(host::kPrinterVariable, out_.c_str(), 1);
    printer_ = host::MakePrinterFromEnvironment();
    unsetenv(host::kPrinterVariable);
  }

  // The printer question: answers from answers_, front first; the reason
  // each question showed goes to reasons_.
  AskPrinterOn Ask() {
    return [this](std::string_view reason) {
      ++questions_;
      reasons_.emplace_back(reason);
      if (answers_.empty()) return true;
      const bool ok = answers_.front();
      answers_.erase(answers_.begin());
      return ok;
    };
  }

  std::string Printed() const {
    std::ifstream in(out_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir temp_{"rollkit-print"};
  std::filesystem::path dir_ = temp_.Path();
  std::filesystem::path out_;
  std::unique_ptr<host::Printer> printer_;
  host::FixedClock clock_{host::CalendarDate{2023, 3, 3, 5}};
  std::vector<bool> answers_;
  int questions_ = 0;
  std::vector<std::string> reasons_;
};

// Joins lines, each ended by carriage return and line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
