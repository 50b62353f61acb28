// The password check: CRC-16 of the typed bytes against the check word.
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "support/bitwise_crc16.h"
#include "support/cp932.h"
#include "support/scripted_front.h"

namespace {

// Shared by every case; protect_with resets the fields each case reads.
archive_reader reader;

// The state open_archive leaves for a protected archive whose password is
// `real`: its CRC-16, worked out bit by bit.
void protect_with(const std::string& real) {
  use_scripted_front();
  reader.archive_protected = 1;
  // With the two zero bytes the bitwise step gives the same value as the writer's crc16, as the
  // CRC-16 checks show for the check input.
  reader.expected_check = static_cast<uint16_t>(bitwise_crc16(0, real + std::string(2, '\0')));
  text_clear(&reader.password);
}

TEST(PasswordCheck, TypedTextPassesExactlyWhenItsCrcMatches) {
  const std::string katakana = cp932("パスワード");
  struct {
    std::string real, typed;
    bool passes;
  } cases[] = {
      {"Secret", "Secret", true},
      {"Secret", "secret", false},  // letter case counts
      {"Secret", "SECRET", false},
      {"Secret", "Secret ", false},  // no trimming
      {katakana, katakana, true},
      {katakana, katakana.substr(0, katakana.size() - 1), false},
      {"a", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.typed));
    protect_with(c.real);
    scripted.typed_password = c.typed;
    EXPECT_EQ(check_password(&reader), c.passes);
    if (c.passes) {
      EXPECT_EQ(std::string(text_c_str(&reader.password)), c.typed);
      EXPECT_TRUE(scripted.messages.empty());
    } else {
      // A refused text leaves no password behind, and focus goes back to the password field once.
      EXPECT_EQ(reader.password.length, 0);
      ASSERT_EQ(scripted.messages.size(), 1u);
      EXPECT_EQ(scripted.messages[0].text, cp932("パスワードが違います。"));
      EXPECT_EQ(scripted.messages[0].flags, 0x30u);
      EXPECT_TRUE(scripted.messages[0].owned);
      EXPECT_EQ(scripted.password_focus_count, 1);
    }
  }
}

TEST(PasswordCheck, DoubleByteCharactersContributeBothBytesLeadFirst) {
  // The CRC of the two bytes of 表 in order differs from the swapped order.
  const std::string hyo = cp932("表");
  ASSERT_EQ(hyo, std::string("\x95\x5C"));
  protect_with(hyo);
  // The same two bytes in swapped order, so only their order tells the texts apart.
  scripted.typed_password = std::string("\x5C\x95");
  EXPECT_FALSE(check_password(&reader));
  scripted.typed_password = hyo;
  EXPECT_TRUE(check_password(&reader));
}

// Emptiness is refused on its own: with a check value of 0, the CRC of the empty text would match.
TEST(PasswordCheck, EmptyTextIsRefusedEvenWhenTheCheckValueIsTheCrcOfNothing) {
  protect_with("");
  ASSERT_EQ(reader.expected_check, 0);
  scripted.typed_password = "";
  EXPECT_FALSE(check_password(&reader));
  EXPECT_EQ(reader.password.length, 0);
  ASSERT_EQ(scripted.messages.size(), 1u);
  EXPECT_EQ(scripted.messages[0].id, message_wrong_password);
}

// The typed text is neither checked nor stored when the archive is unprotected.
TEST(PasswordCheck, UnprotectedArchivePassesWithoutReadingTheField) {
  use_scripted_front();
  reader.archive_protected = 0;
  text_clear(&reader.password);
  scripted.typed_password = "anything";
  EXPECT_TRUE(check_password(&reader));
  EXPECT_EQ(reader.password.length, 0);
  EXPECT_TRUE(scripted.messages.empty());
}

TEST(PasswordCheck, RetryAfterAWrongTextUsesTheNewText) {
  protect_with("right");
  scripted.typed_password = "wrong";
  EXPECT_FALSE(check_password(&reader));
  scripted.typed_password = "right";
  EXPECT_TRUE(check_password(&reader));
  EXPECT_EQ(std::string(text_c_str(&reader.password)), "right");
  // Only the wrong attempt shows a message.
  EXPECT_EQ(scripted.messages.size(), 1u);
}

}  // namespace
