// A run's outputs when the disk fails them, injected at the platform edge: this program
// points its own imports of KERNEL32's file functions, which the run's writers linked
// into it call through, at wrappers that fail one named file as a row asks: a write
// that comes short and then finds the disk full, an I/O error, a rename that is refused.
// The run is driven in-process, pass by pass, as the engine's WaitMs drives it. Whatever
// fails, no file stands under its name that is not whole, none is left under its
// temporary name, and one message says which file and why: before the first pass as bad
// input (exit 2, no folder), from then on with exit 7, which wins over an interrupt.
// A read that fails is that failure, never the end of the file: the scenario's is
// refused with the system's reason, and the trace's lines stop where the failed read is.
#include "sim/input/ExitCodes.h"
#include "sim/input/OutputFile.h"
#include "sim/input/ReadFile.h"
#include "sim/run/Run.h"
#include "tests/sim/SimRun.h"
#include "tests/support/ImportPatch.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

enum class Fault { None, ShortThenFull, IoError, RenameRefused, ReadFails };

Fault Armed = Fault::None;
std::wstring Target;                    // the file name that the fault is for
int Opens = 0, FailAtOpen = 1;          // the file's openings so far; the one that fails
HANDLE Open = INVALID_HANDLE_VALUE;     // that opening's handle
int Writes = 0, FailAtWrite = 1;        // its writes so far; the one that fails (from 1)
HANDLE ReadOpen = INVALID_HANDLE_VALUE; // the file opened for reading that a read fails
int Reads = 0, FailAtRead = 1;          // its reads so far; the first that fails (from 1)
int Injected = 0;

decltype(&CreateFileW) RealCreateFileW = nullptr;
decltype(&WriteFile) RealWriteFile = nullptr;
decltype(&ReadFile) RealReadFile = nullptr;
decltype(&MoveFileExW) RealMoveFileExW = nullptr;

bool IsTarget(LPCWSTR path) {
    const std::wstring name = path;
    return !Target.empty() && name.size() >= Target.size() &&
           name.compare(name.size() - Target.size(), Target.size(), Target) == 0;
}

HANDLE WINAPI TestCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model) {
    const HANDLE file = RealCreateFileW(path, access, share, security, disposition, flags, model);
    if (IsTarget(path) && (access & GENERIC_WRITE) && ++Opens == FailAtOpen) {
        Open = file;
        Writes = 0;
    }
    if (Armed == Fault::ReadFails && IsTarget(path) && !(access & GENERIC_WRITE)) {
        ReadOpen = file;
        Reads = 0;
    }
    return file;
}

// From the read that the row names on, every read of the file meets an I/O error.
BOOL WINAPI TestReadFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD read,
                         LPOVERLAPPED overlapped) {
    if (file != ReadOpen || ++Reads < FailAtRead)
        return RealReadFile(file, bytes, size, read, overlapped);
    ++Injected;
    SetLastError(ERROR_IO_DEVICE);
    *read = 0;
    return FALSE;
}

BOOL WINAPI TestWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    if (file != Open || ++Writes < FailAtWrite)
        return RealWriteFile(file, bytes, size, written, overlapped);
    switch (Armed) {
    case Fault::ShortThenFull:
        // A disk that fills up: what fits is written, then the rest finds no room.
        if (Writes == FailAtWrite && size > 1) {
            ++Injected;
            return RealWriteFile(file, bytes, size / 2, written, overlapped);
        }
        SetLastError(ERROR_DISK_FULL);
        *written = 0;
        return FALSE;
    case Fault::IoError:
        ++Injected;
        SetLastError(ERROR_IO_DEVICE);
        *written = 0;
        return FALSE;
    default:
        return RealWriteFile(file, bytes, size, written, overlapped);
    }
}

BOOL WINAPI TestMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (Armed == Fault::RenameRefused && IsTarget(from)) {
        ++Injected;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return RealMoveFileExW(from, to, flags);
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The run of one row, driven as the engine drives it: its exit code, what it printed,
// and the passes it played.
struct Played {
    int code = -1;
    std::string out, err;
    uint64_t passes = 0;
};

// 30,000 passes of waits and notes: some 2 MB of trace, which reaches the file in blocks
// of 1 MiB, and a hand edit of Zarvok.ini at 20 s.
constexpr uint64_t Passes = 30000;
const char* const Watch = "passes = 30000\n[settings]\nkey = 75\n[[edit]]\nat = 20\nstate = 1\n"
                          "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [1, 2]\n";

class WriteFaults : public testing::Test {
  protected:
    void SetUp() override {
        static const bool patched = [] {
            const char* kernel = "KERNEL32.dll";
            return PatchImport(kernel, "CreateFileW", &TestCreateFileW, RealCreateFileW) > 0 &&
                   PatchImport(kernel, "WriteFile", &TestWriteFile, RealWriteFile) > 0 &&
                   PatchImport(kernel, "MoveFileExW", &TestMoveFileExW, RealMoveFileExW) > 0 &&
                   PatchImport(kernel, "ReadFile", &TestReadFile, RealReadFile) > 0;
        }();
        ASSERT_TRUE(patched) << "the file functions are not imported by name";
        dir = MakeTempDir("sim-write-faults");
        out = dir + "\\out";
        WriteFileBytes(dir + "\\watch.toml", Watch);
    }
    void TearDown() override {
        Arm(Fault::None, "");
        RemoveTree(dir);
    }
    static void Arm(Fault fault, const std::string& file, int atWrite = 1, int atOpen = 1) {
        Armed = fault;
        ReadOpen = INVALID_HANDLE_VALUE;
        Target = file.empty() ? L"" : L"\\" + Wide(file);
        Opens = 0;
        FailAtOpen = atOpen;
        Open = INVALID_HANDLE_VALUE;
        FailAtWrite = atWrite;
        Injected = 0;
    }
    // Fails the reads of `file` from its `atRead`th on.
    static void ArmRead(const std::string& file, int atRead = 1) {
        Arm(Fault::ReadFails, file);
        FailAtRead = atRead;
    }
    // Configures the run and plays it to its end, or until `interrupt` passes, where a
    // Ctrl-C comes, or, with `engineError`, records an engine error on the first pass.
    Played Play(uint64_t interruptAt = 0, bool engineError = false) {
        Played played;
        sim::RunOptions options;
        options.scenarioPath = dir + "\\watch.toml";
        options.outDir = out;
        options.progress = false;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        sim::Run run;
        played.code = run.Configure(options);
        if (played.code == SimExit_Done) {
            run.StartTiming();
            if (engineError)
                run.GetWorld().RecordError("a call the engine does not know");
            bool ended = false;
            while (!ended) {
                if (interruptAt != 0 && run.GetWorld().passes == interruptAt)
                    run.Interrupt("by Ctrl-C");
                ended = run.WaitMs(0);
            }
            played.passes = run.GetWorld().passes;
            played.code = run.Finish();
        }
        played.out = testing::internal::GetCapturedStdout();
        played.err = testing::internal::GetCapturedStderr();
        return played;
    }
    // What a row's outputs hold that they must not: a file cut short under its name,
    // or one left under its temporary name.
    std::vector<std::string> NotWhole() const {
        std::vector<std::string> found;
        for (const std::string name : {"trace.jsonl", "account.json", "report.html", "memory.csv",
                                       "game\\plugins\\Zarvok.ini"}) {
            const std::string path = out + "\\" + name;
            if (FileExists(sim::PartName(path)))
                found.push_back(name + " is left under its temporary name");
            if (!FileExists(path))
                continue;
            const std::string bytes = ReadFileBytes(path);
            if (name == "trace.jsonl") {
                try {
                    ReadJsonLines(path);
                } catch (const std::exception& e) {
                    found.push_back(std::string("a trace line does not parse: ") + e.what());
                }
            }
            if (name == "account.json" && !nlohmann::json::accept(bytes))
                found.push_back("account.json does not parse");
            if (name == "report.html" && !Contains(bytes, "</html>"))
                found.push_back("report.html is cut short");
            if (!bytes.empty() && name != "account.json" && bytes.back() != '\n')
                found.push_back(name + " ends inside a line");
        }
        return found;
    }
    std::string dir, out;
};

// Each row fails one file; the run ends with the code, names the file in one message, and
// keeps the outputs written whole before it.
TEST_F(WriteFaults, AFailedWriteEndsTheRunAndLeavesNothingCutShort) {
    const struct Row {
        const char* what;
        Fault fault;
        const char* file;
        int atWrite;
        int atOpen; // which opening of the file fails: Zarvok.ini's second is the hand edit
        int code;
        const char* named; // in the one message
        std::vector<std::string> kept, gone;
        bool cutShort; // the run ended before its passes were done
    } rows[] = {
        // clang-format off
        {"memory.csv cannot be begun: bad input, no folder",
         Fault::IoError, "memory.csv.part", 1, 1, SimExit_BadInput, "memory.csv",
         {}, {""}, false},
        {"Zarvok.ini cannot be made: bad input, no folder",
         Fault::ShortThenFull, "Zarvok.ini.part", 1, 1, SimExit_BadInput, "Zarvok.ini",
         {}, {""}, false},
        {"the trace's disk fills up mid-run",
         Fault::ShortThenFull, "trace.jsonl.part", 1, 1, SimExit_WriteFailed, "trace.jsonl",
         {}, {"trace.jsonl", "account.json", "memory.csv"}, true},
        {"memory.csv meets an I/O error mid-run",
         Fault::IoError, "memory.csv.part", 40, 1, SimExit_WriteFailed, "memory.csv",
         {}, {"trace.jsonl", "account.json", "memory.csv"}, true},
        {"the hand edit of Zarvok.ini cannot be written",
         Fault::IoError, "Zarvok.ini.part", 1, 2, SimExit_WriteFailed, "Zarvok.ini",
         {}, {"trace.jsonl", "account.json"}, true},
        {"account.json's disk fills up at the end",
         Fault::ShortThenFull, "account.json.part", 1, 1, SimExit_WriteFailed, "account.json",
         {"trace.jsonl", "memory.csv"}, {"account.json", "report.html"}, false},
        {"account.json meets an I/O error at the end",
         Fault::IoError, "account.json.part", 1, 1, SimExit_WriteFailed, "account.json",
         {"trace.jsonl", "memory.csv"}, {"account.json", "report.html"}, false},
        {"report.html is refused its name",
         Fault::RenameRefused, "report.html.part", 1, 1, SimExit_WriteFailed, "report.html",
         {"trace.jsonl", "memory.csv", "account.json"}, {"report.html"}, false},
        // clang-format on
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RemoveTree(out);
        Arm(row.fault, row.file, row.atWrite, row.atOpen);
        const Played played = Play();
        EXPECT_GT(Injected, 0) << "the fault was never met";
        EXPECT_EQ(played.code, row.code) << played.err;
        std::string problem;
        const std::vector<std::string> lines = {OneMessage(played.err, {out}, problem)};
        ASSERT_EQ(problem, "") << played.err;
        EXPECT_EQ(lines[0].rfind("zarvok-sim: cannot write " + out + "\\", 0), 0u) << lines[0];
        EXPECT_TRUE(Contains(lines[0], row.named + std::string(": "))) << lines[0];
        EXPECT_TRUE(Contains(lines[0], row.fault == Fault::RenameRefused ? "(error 5)"
                                       : row.fault == Fault::IoError     ? "(error 1117)"
                                                                         : "(error 112)"))
            << lines[0];
        EXPECT_EQ(played.out, "") << "no account is printed";
        if (row.cutShort) {
            EXPECT_LT(played.passes, Passes) << "the run ends at its next wait";
        }
        for (const std::string& name : row.kept)
            EXPECT_TRUE(FileExists(out + "\\" + name)) << name << " was written whole before";
        for (const std::string& name : row.gone)
            EXPECT_FALSE(FileExists(out + (name.empty() ? "" : "\\" + name))) << name;
        for (const std::string& problem : NotWhole())
            ADD_FAILURE() << problem;
    }
}

// When several codes apply, the first of the order wins: a failed write over an
// interrupt, an interrupt over engine errors.
TEST_F(WriteFaults, TheFirstCodeOfTheOrderWins) {
    const struct Row {
        const char* what;
        bool failWrite, interrupt, engineError;
        int code;
    } rows[] = {
        {"engine errors alone", false, false, true, SimExit_EngineErrors},
        {"an interrupt and engine errors", false, true, true, SimExit_Interrupted},
        {"a failed write and an interrupt", true, true, false, SimExit_WriteFailed},
        {"a failed write, an interrupt and engine errors", true, true, true, SimExit_WriteFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RemoveTree(out);
        Arm(row.failWrite ? Fault::IoError : Fault::None, "report.html.part");
        const Played played = Play(row.interrupt ? 100 : 0, row.engineError);
        EXPECT_EQ(played.code, row.code) << played.err;
    }
}

// A failed read is refused with the system's reason and code, not taken for the end of
// the file: the scenario's before any pass (bad input, no folder), a trace's after the
// lines of the blocks read before it, none of them taken for a last line cut short.
TEST_F(WriteFaults, AFailedReadIsNoEndOfTheFile) {
    ArmRead("watch.toml");
    const Played played = Play();
    EXPECT_GT(Injected, 0) << "the fault was never met";
    EXPECT_EQ(played.code, SimExit_BadInput) << played.err;
    std::string problem;
    const std::string message = OneMessage(played.err, {dir}, problem);
    EXPECT_EQ(problem, "") << played.err;
    const std::string says = dir + "\\watch.toml: error: cannot open the scenario file: ";
    EXPECT_EQ(message.rfind(says, 0), 0u) << message;
    EXPECT_TRUE(Contains(message, "(error 1117)")) << message;
    EXPECT_FALSE(FileExists(out)) << "a refusal leaves no folder";

    // Lines of 100 bytes, 3 MiB of them: the second block of 1 MiB fails.
    const std::string trace = dir + "\\trace.jsonl", line(99, 'x');
    std::string bytes;
    while (bytes.size() < 3 << 20)
        bytes += line + "\n";
    WriteFileBytes(trace, bytes);
    for (const int failing : {1, 2}) {
        SCOPED_TRACE("read " + std::to_string(failing) + " fails");
        ArmRead("trace.jsonl", failing);
        size_t whole = 0, cut = 0;
        const unsigned long error = sim::ReadLines(trace, [&](std::string_view l, bool isWhole) {
            EXPECT_EQ(l, line);
            ++(isWhole ? whole : cut);
            return true;
        });
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_IO_DEVICE));
        EXPECT_EQ(whole, failing == 1 ? 0u : size_t(1 << 20) / 100) << "the first block's lines";
        EXPECT_EQ(cut, 0u) << "a failed read is no last line cut short";
        ArmRead("trace.jsonl", failing);
        std::string read;
        EXPECT_EQ(sim::ReadWholeFile(trace, SIZE_MAX, read),
                  static_cast<unsigned long>(ERROR_IO_DEVICE));
    }
}

} // namespace
