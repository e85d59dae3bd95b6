// The command line's import and export under the fault loop: every file
// call of a run made to fail in turn (see support/fault_loop.h), run in
// this process through RunCommand. After every run: exit status 0 and the
// new file whole, or status 1 with one line naming the file and the
// system's reason, and the earlier file whole (or the line saying where its
// earlier content is); every file left behind named on standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "resources/forms.h"
#include "roster/model/roster_document.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "support/fault_loop.h"
#include "support/temp_dir.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

class CommandFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterProgramTypes(); }

  struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
  };
  // Runs the command line `args` through `calls`, its standard output and
  // error kept in files outside the roster's folder.
  Outcome Run(const std::vector<std::string_view>& args, FailingFileCalls& calls) {
    const std::string out_path = outputs_.File("out");
    const std::string err_path = outputs_.File("err");
    int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = ::open(err_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CommandContext context{printer_, clock_, nullptr};
    context.out_fd = out;
    context.err_fd = err;
    context.file_calls = &calls;
    Outcome o;
    o.code = RunCommand(ParseCommandLine(args), context);
    ::close(out);
    ::close(err);
    o.out = ReadBytes(out_path);
    o.err = ReadBytes(err_path);
    return o;
  }

  // Checks that each file in the folder but `expected` is named in full on
  // standard error `err`, and removes it. A file named as keeping the
  // earlier content must hold `earlier`; gives whether one was.
  bool StraysNamed(const std::vector<std::string>& expected, const std::string& err,
                   const std::string& earlier) {
    bool earlier_kept = false;
    for (const std::string& name : NamesIn(dir_.Path())) {
      if (std::find(expected.begin(), expected.end(), name) != expected.end()) continue;
      const std::string path = dir_.File(name);
      EXPECT_NE(err.find(path + " could not be removed"), std::string::npos)
          << path << " not named in: " << err;
      if (err.find("its earlier content is kept in " + path) != std::string::npos) {
        EXPECT_EQ(ReadBytes(path), earlier);
        earlier_kept = true;
      }
      std::filesystem::remove(path);
    }
    return earlier_kept;
  }

  // What must hold of a failed run's standard error: one line, the file's
  // name and the system's reason.
  static void ExpectOneLineNaming(const std::string& err, const std::string& file, int error) {
    EXPECT_EQ(err.rfind("rollkit: " + file + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(std::strerror(error)), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }

  TempDir dir_{"rollkit-faults"};
  TempDir outputs_{"rollkit-outputs"};
  host::FakePrinter printer_;
  host::FixedClock clock_{{2026, 12, 18, 5}};
};

// A failing device, a full disk and a refusal: the last two send a save to
// write in place.
const int kLoopErrors[] = {EIO, ENOSPC, EPERM};
const FaultSpan kLoopSpans[] = {FaultSpan::OneCall, FaultSpan::FromThenOn};

TEST_F(CommandFaultTest, TheImport) {
  const std::string source = dir_.File("class.csv");
  const std::string roster = dir_.File("P1.RST");
  auto names = std::make_unique<TStringCollection>(10, 5);
  for (const char* name : {"Able, Ann", "Baker, Bo", "Cole, Cy"}) names->Insert(name);
  std::string earlier;
  std::string imported;
  {
    FailingFileCalls none(host::WriteStep::None, 0);  // fails nothing
    ASSERT_TRUE(WriteRosterFileAt(roster, *names).Ok());
    earlier = ReadBytes(roster);
    WriteBytes(source, "Dunn, Dee\n");
    ASSERT_EQ(Run({"import", source, roster}, none).code, 0);
    imported = ReadBytes(roster);
  }
  for (bool existing : {true, false}) {
    for (int error : kLoopErrors) {
      for (FaultSpan span : kLoopSpans) {
        const char* what = existing ? "the import into a roster file" : "the import into a new roster file";
        FaultLoopCount count = RunFaultLoop(what, error, span, [&](FailingFileCalls& calls) {
          if (existing) {
            WriteBytes(roster, earlier);
          } else {
            std::filesystem::remove(roster);
          }
          Outcome o = Run({"import", source, roster}, calls);
          const bool exists = std::filesystem::exists(roster);
          const std::string now = exists ? ReadBytes(roster) : std::string();
          if (calls.Failures() == 0) {
            EXPECT_EQ(o.code, 0);
            EXPECT_EQ(o.err, "");
          }
          if (o.code == 0) {
            EXPECT_EQ(o.out,
                      source + ": UTF-8, one name a line, no header, row 1\n" + roster + ": 1 name added\n");
            if (existing) {
              EXPECT_EQ(now, imported);
            }
          } else {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.out, "");
            // The failure is the class list's or the roster's.
            ExpectOneLineNaming(o.err, o.err.rfind("rollkit: " + source, 0) == 0 ? source : roster, error);
          }
          const bool earlier_kept = StraysNamed({"class.csv", "P1.RST"}, o.err, earlier);
          if (existing && now != earlier && now != imported) {
            EXPECT_TRUE(earlier_kept || o.err.find("could not be put back") != std::string::npos) << o.err;
          }
        });
        EXPECT_TRUE(count.clean);
      }
    }
  }
}

TEST_F(CommandFaultTest, TheExport) {
  const std::string roster = dir_.File("P1.RST");
  const std::string output = dir_.File("P1.TXT");
  auto names = std::make_unique<TStringCollection>(10, 5);
  for (const char* name : {"Able, Ann", "Baker, Bo"}) names->Insert(name);
  ASSERT_TRUE(WriteRosterFileAt(roster, *names).Ok());
  const std::string earlier = "Earlier, Export\nOf, Three\nNames, Here\n";
  const std::string exported = "Able, Ann\nBaker, Bo\n";
  for (bool force : {true, false}) {
    for (int error : kLoopErrors) {
      for (FaultSpan span : kLoopSpans) {
        const char* what = force ? "the export over a text file (--force)" : "the export to a new text file";
        FaultLoopCount count = RunFaultLoop(what, error, span, [&](FailingFileCalls& calls) {
          if (force) {
            WriteBytes(output, earlier);
          } else {
            std::filesystem::remove(output);
          }
          std::vector<std::string_view> args{"export", roster, output};
          if (force) args.push_back("--force");
          Outcome o = Run(args, calls);
          const bool exists = std::filesystem::exists(output);
          const std::string now = exists ? ReadBytes(output) : std::string();
          if (calls.Failures() == 0) {
            EXPECT_EQ(o.code, 0);
            EXPECT_EQ(o.err, "");
          }
          if (o.code == 0) {
            EXPECT_EQ(now, exported);
          } else {
            EXPECT_EQ(o.code, 1);
            ExpectOneLineNaming(o.err, output, error);
            // A new file that could not be finished nor removed is named.
            if (!force && exists && now != exported) {
              EXPECT_NE(o.err.find("the unfinished file " + output + " could not be removed"),
                        std::string::npos)
                  << o.err;
              std::filesystem::remove(output);
            }
          }
          const bool earlier_kept = StraysNamed({"P1.RST", "P1.TXT"}, o.err, earlier);
          if (force && now != earlier && now != exported) {
            EXPECT_TRUE(earlier_kept || o.err.find("could not be put back") != std::string::npos) << o.err;
          }
        });
        EXPECT_TRUE(count.clean);
      }
    }
  }
}

// To standard output: the names whole, or one line saying why not.
TEST_F(CommandFaultTest, TheExportToStandardOutput) {
  const std::string roster = dir_.File("P1.RST");
  auto names = std::make_unique<TStringCollection>(10, 5);
  for (const char* name : {"Able, Ann", "Baker, Bo"}) names->Insert(name);
  ASSERT_TRUE(WriteRosterFileAt(roster, *names).Ok());
  for (int error : kLoopErrors) {
    FaultLoopCount count = RunFaultLoop("the export to standard output", error, FaultSpan::OneCall,
                                        [&](FailingFileCalls& calls) {
                                          Outcome o = Run({"export", roster}, calls);
                                          if (o.code == 0) {
                                            EXPECT_EQ(o.out, "Able, Ann\nBaker, Bo\n");
                                            EXPECT_EQ(o.err, "");
                                          } else {
                                            EXPECT_EQ(o.code, 1);
                                            ExpectOneLineNaming(o.err, "standard output", error);
                                          }
                                          EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"P1.RST"});
                                        });
    EXPECT_TRUE(count.clean);
  }
}

// An import whose write in place fails and whose roster cannot be put back:
// the line names the file that keeps the earlier content, in full; one whose
// backup cannot be removed names that.
TEST_F(CommandFaultTest, AnImportThatCannotPutTheRosterBackNamesWhereItsEarlierContentIs) {
  const std::string source = dir_.File("class.csv");
  const std::string roster = dir_.File("P1.RST");
  auto names = std::make_unique<TStringCollection>(10, 5);
  names->Insert("Able, Ann");
  ASSERT_TRUE(WriteRosterFileAt(roster, *names).Ok());
  const std::string earlier = ReadBytes(roster);
  std::filesystem::create_hard_link(roster, dir_.File("OTHER.RST"));  // written in place
  WriteBytes(source, "Dunn, Dee\n");
  struct CutAndRestoreFail : FailingFileCalls {
    using FailingFileCalls::FailingFileCalls;
    int Truncate(int, off_t) override { return ENOSPC; }
  } calls(host::WriteStep::Restore, EIO);
  Outcome o = Run({"import", source, roster}, calls);
  EXPECT_EQ(o.code, 1);
  const std::string kept =
      "rollkit: " + roster + ": No space left on device; its earlier content is kept in ";
  ASSERT_EQ(o.err.rfind(kept, 0), 0u) << o.err;
  const std::string backup = o.err.substr(kept.size(), o.err.size() - kept.size() - 1);
  EXPECT_EQ(backup.rfind(dir_.File(".P1.RST."), 0), 0u) << backup;
  EXPECT_EQ(ReadBytes(backup), earlier);
  std::filesystem::remove(backup);

  // Saved, but its backup could not be removed: said on standard error,
  // with the file's name, and the import still succeeds.
  WriteBytes(roster, earlier);
  FailingFileCalls no_remove = FailingFileCalls::OnCall("Remove", EIO);
  o = Run({"import", source, roster}, no_remove);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, source + ": UTF-8, one name a line, no header, row 1\n" + roster + ": 1 name added\n");
  const std::string saved = "rollkit: " + roster + ": saved, but its backup copy ";
  ASSERT_EQ(o.err.rfind(saved, 0), 0u) << o.err;
  const std::string left = o.err.substr(saved.size(), o.err.find(' ', saved.size()) - saved.size());
  EXPECT_EQ(o.err, saved + left + " could not be removed (Input/output error)\n");
  EXPECT_EQ(ReadBytes(left), earlier);
}

}  // namespace
