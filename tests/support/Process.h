// Runs a Windows program under test and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    unsigned long exitCode = 0;
    std::string out;       // standard output
    std::string err;       // standard error
    bool timedOut = false; // ended by us after the timeout
};

// Each argument is quoted as the C runtime expects; `workDir` empty keeps ours. The
// program, the arguments and the folder are UTF-8 (ASCII is the same): the program is
// started with its command line in UTF-16, as a shell starts it, so that it gets them
// as written whatever the ANSI code page. A program still running after `timeoutMs` is
// ended (exit code 1, timedOut).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir = "", unsigned long timeoutMs = 0xFFFFFFFF);
// The same with the whole command line given in UTF-16, for one that UTF-8 cannot write
// (a lone surrogate).
ProcessResult RunCommandLine(const std::string& program, const std::wstring& commandLine,
                             const std::string& workDir = "");

struct ProcessRun {
    std::string program;
    std::vector<std::string> args;
    std::string workDir; // empty: ours
};

// Runs each at once, `atOnce` at a time (by default four, since ctest runs other tests
// beside this one), and gives the results in the order given; the runs must not share
// files.
std::vector<ProcessResult> RunProcessEach(const std::vector<ProcessRun>& runs,
                                          unsigned long timeoutMs = 0xFFFFFFFF, int atOnce = 4);

// The lines of a text, with "\r\n" or "\n" endings removed.
std::vector<std::string> SplitLines(const std::string& text);
