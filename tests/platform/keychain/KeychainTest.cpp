/*
 * Checks that passwords set through Keychain are stored, replaced and removed, using an in-memory
 * store that the fixture puts in place for each test and takes out again.
 */
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

namespace {

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept before the swap because the store is shared by the whole process; TearDown puts it
        // back even after a failed assertion.
        m_saved = Keychain::store();
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    }
    void TearDown() override { Keychain::setStore(m_saved); }

private:
    std::shared_ptr<KeychainStore> m_saved;
};

TEST_F(KeychainTest, SetReplacesAndEmptyRemoves)
{
    const QString account = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_FALSE(Keychain::password(account).has_value());

    // An account that is not there reads as a default KeychainRead.
    EXPECT_EQ(Keychain::read(account), KeychainRead {});

    EXPECT_EQ(Keychain::setPassword(QStringLiteral("señal 1"), account), KeychainStatus::ok);
    EXPECT_EQ(Keychain::setPassword(QStringLiteral("señal 2"), account), KeychainStatus::ok);
    EXPECT_EQ(Keychain::password(account), QStringLiteral("señal 2"));
    EXPECT_EQ(
        Keychain::read(account), (KeychainRead { KeychainStatus::ok, QStringLiteral("señal 2") }));
    // Accounts are matched by case, so the lower-case form is another account.
    EXPECT_FALSE(Keychain::password(account.toLower()).has_value());

    EXPECT_EQ(Keychain::setPassword(QString(), account), KeychainStatus::ok);
    EXPECT_FALSE(Keychain::password(account).has_value());
    // Removing what is not there is done too.
    EXPECT_EQ(Keychain::setPassword(QString(), account), KeychainStatus::ok);
}

} // namespace
