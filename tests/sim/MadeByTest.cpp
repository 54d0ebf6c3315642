// The record of what made a trace, in-process: the scenario's digest as sha256sum writes
// it, the record read back as written, an older trace's first line told from it, a
// record cut short refused, and a replay of another scenario or other options refused
// with both named.
#include "sim/input/MadeBy.h"
#include "sim/input/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MadeBy, TheDigestIsSha256sums) {
    // sha256sum's for these bytes: FIPS 180-2's "abc", nothing, and a million bytes,
    // past one block of the hash.
    EXPECT_EQ(sim::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sim::Sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A million bytes fill exactly 15,625 blocks of 64, so the padding needs a block of its own.
    EXPECT_EQ(sim::Sha256Hex(std::string(1000000, 'x')),
              "1b977e9f84f1b26b6ed7f68b0498faee2385ea4125bd29adce4a7d9106ba3134");
}

// The digest has its full 64 digits, since a test below replaces that many and the messages quote
// the first 12. The zero for passes stands for no limit given: it is written as null and worded as
// "no --passes".
const sim::MadeBy Default{"sim/scenarios/default.toml",
                          "9c1b0e4f2a7d00112233445566778899aabbccddeeff00112233445566778899", 0, 0};

TEST(MadeBy, TheRecordReadsBackAsWritten) {
    const std::string line = sim::MadeByLine(Default);
    // Pinning the exact text catches a format change that the writer and the reader share, which
    // the round trip below would let through.
    EXPECT_EQ(line, "{\"t\":0.0,\"pass\":0,\"kind\":\"made-by\",\"scenario\":\"sim/scenarios/"
                    "default.toml\",\"sha256\":\"" +
                        Default.sha256 + "\",\"passes\":null,\"stack_skew\":0}");
    // Values other than zero make the passes a number instead of null, so both written forms are
    // read back.
    sim::MadeBy with = Default;
    with.passes = 700;
    with.stackSkew = 4;
    for (const sim::MadeBy& made : {Default, with}) {
        bool present = false;
        // A fresh record each time, so a field the reader skipped cannot pass on the value from
        // the round before.
        sim::MadeBy read;
        EXPECT_EQ(sim::ReadMadeBy(sim::MadeByLine(made), present, read), "");
        EXPECT_TRUE(present);
        EXPECT_EQ(read.scenario, made.scenario);
        EXPECT_EQ(read.sha256, made.sha256);
        EXPECT_EQ(read.passes, made.passes);
        EXPECT_EQ(read.stackSkew, made.stackSkew);
    }
}

TEST(MadeBy, AnOlderTracesFirstLineIsNoRecordAndARecordCutShortIsRefused) {
    // Starts true, so the false expected below must have been set by the reader. An ordinary event
    // as first line is no error: the message stays empty.
    bool present = true;
    sim::MadeBy read;
    EXPECT_EQ(sim::ReadMadeBy("{\"t\":0.0,\"pass\":0,\"kind\":\"note\",\"text\":\"the settings "
                              "file's state reads 0\",\"topic\":\"settings\",\"value\":0}",
                              present, read),
              "");
    EXPECT_FALSE(present);
    const std::string whole = sim::MadeByLine(Default);
    // Each one is still closed as a JSON object, so it is the content that gets refused: the
    // digest and all after it gone, only the stack skew gone, a negative pass count, and a digest
    // of 4 digits instead of 64.
    for (const std::string& bad :
         {whole.substr(0, whole.find(",\"sha256\"")) + "}",
          whole.substr(0, whole.find(",\"stack_skew\"")) + "}",
          std::string(whole).replace(whole.find("null"), 4, "-1"),
          std::string(whole).replace(whole.find(Default.sha256), 64, "9c1b")}) {
        EXPECT_EQ(sim::ReadMadeBy(bad, present, read),
                  "its first line, the record of what made it, is not whole")
            << bad;
        // A damaged record still counts as present, which tells it from an older trace that has
        // none.
        EXPECT_TRUE(present) << bad;
    }
}

// The trace's own record is passed first and the present run's second, and the message names them
// in that order. An empty message means they match.
TEST(MadeBy, AReplayOfAnotherScenarioOrOtherOptionsIsRefusedWithBothNamed) {
    sim::MadeBy moved = Default;
    moved.scenario = "elsewhere/default copy.toml"; // the same bytes, another path
    EXPECT_EQ(sim::MadeByMismatch("out/trace.jsonl", Default, moved), "");
    sim::MadeBy other = Default;
    other.scenario = "sim/scenarios/crowd.toml";
    // Only the first 12 digits change, which are the ones the message shows.
    other.sha256 = "3f2a9c01b2d4" + Default.sha256.substr(12);
    EXPECT_EQ(sim::MadeByMismatch("out/trace.jsonl", other, Default),
              "--replay out/trace.jsonl was made by sim/scenarios/crowd.toml (SHA-256 "
              "3f2a9c01b2d4) with no --passes, not by sim/scenarios/default.toml (SHA-256 "
              "9c1b0e4f2a7d) with no --passes: replay it with what made it");
    sim::MadeBy passes = Default;
    // The scenario is the same on both sides here, so the pass count alone is enough to refuse.
    passes.passes = 700;
    EXPECT_EQ(sim::MadeByMismatch("t.jsonl", passes, Default),
              "--replay t.jsonl was made by sim/scenarios/default.toml (SHA-256 9c1b0e4f2a7d) "
              "with --passes 700, not by sim/scenarios/default.toml (SHA-256 9c1b0e4f2a7d) with "
              "no --passes: replay it with what made it");
    sim::MadeBy skew = Default;
    // The stack skew is named only when it differs, and then on both sides, even where it is 0;
    // the messages above leave it out.
    skew.stackSkew = 4;
    EXPECT_EQ(sim::MadeByMismatch("t.jsonl", Default, skew),
              "--replay t.jsonl was made by sim/scenarios/default.toml (SHA-256 9c1b0e4f2a7d) "
              "with no --passes and --stack-skew 0, not by sim/scenarios/default.toml (SHA-256 "
              "9c1b0e4f2a7d) with no --passes and --stack-skew 4: replay it with what made it");
}

} // namespace
