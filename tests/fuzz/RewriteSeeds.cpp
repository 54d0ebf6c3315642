// Writes the seed inputs of the state rewrite's fuzz target into a folder: the files
// of the writer's table and of the generated files, each with the state of its row
// and with a single-byte and a double-byte table; for the double-byte table also each
// row with a lead byte before the end of its state line, which then runs on for the
// reader, and with a lone lead byte last.
//   rewrite-seeds FOLDER
#include "tests/fuzz/RewriteInput.h"
#include "tests/settings/GeneratedFiles.h"
#include "tests/settings/WriterRows.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int GeneratedSeeds = 60;

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The file with a lead byte of 932 before the line end of its first line that holds
// "state", or last where there is none.
std::string LeadByteInStateLine(std::string file) {
    const size_t state = file.find("state");
    const size_t end = state == std::string::npos ? file.size() : file.find_first_of("\r\n", state);
    return file.insert(end == std::string::npos ? file.size() : end, "\x81");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rewrite-seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    int n = 0;
    for (const WriterRow& row : WriterRows()) {
        const auto state = std::find(std::begin(fuzz::States), std::end(fuzz::States), row.state);
        const size_t index =
            static_cast<size_t>(state - std::begin(fuzz::States)) % fuzz::StateCount;
        const std::string name = std::to_string(n++);
        const struct {
            const char* prefix;
            fuzz::LeadTable table;
            std::string file;
        } seeds[] = {{"row-", fuzz::SingleByte, row.before},
                     {"row-932-", fuzz::CodePage932, row.before},
                     {"row-932-lead-in-state-", fuzz::CodePage932, LeadByteInStateLine(row.before)},
                     {"row-932-lead-last-", fuzz::CodePage932, row.before + "\x81"}};
        for (const auto& seed : seeds)
            ok = Write(folder + "/" + seed.prefix + name,
                       fuzz::MakeInput(seed.table, index, seed.file)) &&
                 ok;
    }
    std::mt19937 random(20261222u);
    for (int i = 0; i < GeneratedSeeds; ++i) {
        const fuzz::LeadTable table = static_cast<fuzz::LeadTable>(i % fuzz::FuzzedTable);
        const std::string file = GenerateSettingsFile(random);
        ok = Write(folder + "/generated-" + std::to_string(i),
                   fuzz::MakeInput(table, static_cast<size_t>(i) % 2, file)) &&
             ok;
    }
    if (!ok)
        std::fprintf(stderr, "rewrite-seeds: cannot write the seeds into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
