// One read from the terminal reaches the keyboard in the order it was typed: a Ctrl+C in the
// middle of it asks its question at once, the keys after it are the question's, and the keys
// before it wait for the work it interrupted.

#include "platform/typed_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/terminal_keys.h"
#include "platform/video.h"

namespace platform {
namespace {

std::string g_events;

// Every key waiting now, named, each after a blank.
std::string TakeWaitingKeys() {
  std::string names;
  KeyInfo key;
  while (KbdCharIn(key, 1) == 0)
    names += " " + KeystrokeName(key);
  return names;
}

// The question takes whatever keys it is given.
void Question() {
  g_events += "[question:" + TakeWaitingKeys() + "]";
}

class TypedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VideoOpen(VideoBackend::kHeadless));
    g_events.clear();
    SetInterruptHandler(Question);
  }
  void TearDown() override {
    SetInterruptHandler(nullptr);
    HeadlessResetKeyboard();
  }
};

TEST_F(TypedInputTest, KeysOnBothSidesOfACtrlCInOneReadAreKeptInOrder) {
  struct Case {
    const char* name;
    std::string earlier;  // keys of earlier reads, not yet taken
    std::string read;     // the one read
    std::string events;   // the question with its keys, then the interrupted work's keys
  };
  const std::vector<Case> cases = {
      {"a key, then Ctrl+C (the licence's 'any other key')", "", "x\003", "[question:] 'x'"},
      {"Ctrl+C, then its answer", "", "\003y", "[question: 'y']"},
      {"keys before and after", "", "ab\003cd", "[question: 'c' 'd'] 'a' 'b'"},
      {"two Ctrl+C ask once", "", "a\003b\003c", "[question: 'b' 'c'] 'a'"},
      {"an escape sequence before it", "", "\x1b[A\003", "[question:] Up"},
      {"an escape sequence after it", "", "\003\x1bOQ", "[question: F2]"},
      {"Esc then Ctrl+C is only the interruption", "", "\x1b\003", "[question:]"},
      {"a non-ASCII letter before it", "", "\xc3\xa4\003", "[question:] character 0x84"},
      {"keys of earlier reads come first", "ab", "\003c", "[question: 'c'] 'a' 'b'"},
      {"no Ctrl+C", "", "x\r", " 'x' Enter"},
  };
  for (const Case& c : cases) {
    HeadlessResetKeyboard();
    g_events.clear();
    HeadlessPushText(c.earlier);
    HeadlessPushTerminalRead(c.read);
    g_events += TakeWaitingKeys();
    EXPECT_EQ(g_events, c.events) << c.name;
  }
}

TEST_F(TypedInputTest, UnpackingSeesTheCtrlCThoughKeysWaitBeforeIt) {
  HeadlessPushTerminalRead("ab\003");
  CheckInterrupt();  // what the extraction engine calls between blocks: no key is taken
  EXPECT_EQ(g_events, "[question:]");
  EXPECT_EQ(HeadlessPendingKeys(), 2u);
}

TEST_F(TypedInputTest, AFlushDuringTheQuestionLeavesTheEarlierKeys) {
  SetInterruptHandler([] {
    KbdFlushBuffer();
    g_events += "[question:" + TakeWaitingKeys() + "]";
  });
  HeadlessPushTerminalRead("x\003y");
  g_events += TakeWaitingKeys();
  EXPECT_EQ(g_events, "[question:] 'x'");
}

}  // namespace
}  // namespace platform
