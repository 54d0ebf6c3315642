#include "tests/support/Process.h"

#include "tests/support/TestPaths.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Backslashes are special to the C runtime only before a quote, so they are counted and written
// once the next character is known.
std::string Quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run before a quote is doubled, plus one backslash for the quote itself: one backslash
        // and a quote become three backslashes and a quote.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // A run at the end stands before the closing quote, so it is doubled: "C:\my dir\" ends in two
    // backslashes and the added quote still closes the argument.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// Reads what the pipe holds now; false once its other end is closed.
bool ReadReady(HANDLE pipe, std::string& text) {
    char buffer[4096];
    for (;;) {
        DWORD ready = 0, got = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr))
            return false;
        if (ready == 0)
            return true;
        if (!ReadFile(pipe, buffer, ready < sizeof buffer ? ready : sizeof buffer, &got, nullptr))
            return false;
        text.append(buffer, got);
    }
}

// Reads the pipe to its end, or, once the process has ended, to what it holds then: a
// program that the process started may hold the other end on. Wine starts its desktop
// (explorer.exe) from the first program that shows a window when none runs, and the
// desktop keeps that program's output open for as long as other programs' windows
// keep it running.
std::string Drain(HANDLE pipe, HANDLE process) {
    std::string text;
    while (ReadReady(pipe, text)) {
        // All that the process wrote is in the pipe before the process counts as ended.
        if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) {
            ReadReady(pipe, text);
            break;
        }
    }
    return text;
}

ProcessResult Run(const std::string& program, std::wstring commandLine, const std::string& workDir,
                  unsigned long timeoutMs);

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, unsigned long timeoutMs) {
    // The program comes first on the line too, as the child expects its own name in argv[0].
    std::string commandLine = Quote(program);
    for (const std::string& arg : args)
        commandLine += " " + Quote(arg);
    return Run(program, Utf16(commandLine), workDir, timeoutMs);
}

ProcessResult RunCommandLine(const std::string& program, const std::wstring& commandLine,
                             const std::string& workDir) {
    return Run(program, commandLine, workDir, 0xFFFFFFFF);
}

namespace {

ProcessResult Run(const std::string& program, std::wstring commandLine, const std::string& workDir,
                  unsigned long timeoutMs) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process = {};
    const std::wstring folder = Utf16(workDir);
    if (!CreateProcessW(Utf16(program).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        workDir.empty() ? nullptr : folder.c_str(), &startup, &process))
        throw std::runtime_error("cannot start " + program + ": error " +
                                 std::to_string(GetLastError()));
    CloseHandle(outWrite);
    CloseHandle(errWrite);

    ProcessResult result;
    std::thread errReader([&] { result.err = Drain(errRead, process.hProcess); });
    std::thread outReader([&] { result.out = Drain(outRead, process.hProcess); });
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    outReader.join();
    errReader.join();
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}

} // namespace

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line, but blank lines within are kept: "a\r\n\nb\n" gives "a",
    // "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<ProcessResult> RunProcessEach(const std::vector<ProcessRun>& runs,
                                          unsigned long timeoutMs, int atOnce) {
    std::vector<ProcessResult> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < atOnce; ++w)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker. The results already have their
            // full size, so workers fill separate elements without a lock and the order of the
            // runs is kept.
            for (size_t i; (i = next++) < runs.size();)
                results[i] = RunProcess(runs[i].program, runs[i].args, runs[i].workDir, timeoutMs);
        });
    for (std::thread& worker : workers)
        worker.join();
    return results;
}
