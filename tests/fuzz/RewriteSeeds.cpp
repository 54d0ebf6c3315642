// Writes the seed inputs of the state rewrite's fuzz target into a folder: the files
// of the writer's table and of the generated files, each with the state of its row
// and with a single-byte and a double-byte table.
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
        for (const fuzz::LeadTable table : {fuzz::SingleByte, fuzz::CodePage932})
            ok = Write(folder + "/row-" + std::to_string(n++),
                       fuzz::MakeInput(table, index, row.before)) &&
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
